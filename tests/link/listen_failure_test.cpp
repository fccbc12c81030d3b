// What the user is told when the link server cannot listen, for each error the system can
// give: the kind, the status line and the notification.
#include "link/listen_failure.hpp"

#include <gtest/gtest.h>

#include <boost/asio/error.hpp>

#include "link/link_status.hpp"

namespace tallisk {
namespace {

namespace asio = boost::asio;

#ifdef _WIN32
// WSAEACCES (10013): a port in one of the ranges Hyper-V, WSL 2 or Docker have reserved.
constexpr const char* refused_line = "Not serving pages: Windows has reserved port 8765";
constexpr const char* refused_body_part =
    "Windows has reserved port 8765 for its own use (Hyper-V, WSL 2 and Docker reserve ranges of "
    "ports), so Tallisk serves no page. To see the reserved ranges, run \"netsh int ipv4 show "
    "excludedportrange protocol=tcp\" in a command prompt";
#else
constexpr const char* refused_line = "Not serving pages: the system does not allow port 8765";
constexpr const char* refused_body_part =
    "The system does not allow Tallisk to listen on port 8765 (a security policy";
#endif

TEST(listen_failure, each_error_is_told_with_what_it_means) {
  const struct {
    boost::system::error_code error;
    listen_failure kind;
    const char* status_line;
    const char* title;
    const char* body_part;
  } cases[] = {
      {asio::error::address_in_use, listen_failure::port_in_use,
       "Not serving pages: port 8765 is in use", "Tallisk: already running",
       "Port 8765 is held by another of your programs. This copy serves no page; quit it from "
       "its tray menu."},
      {asio::error::access_denied, listen_failure::port_refused, refused_line,
       "Tallisk: not serving pages", refused_body_part},
      {make_error_code(boost::system::errc::address_not_available),
       listen_failure::address_unavailable, "Not serving pages: 127.0.0.1 is not available",
       "Tallisk: not serving pages",
       "Tallisk cannot listen on 127.0.0.1, this computer's own address: its loopback network "
       "interface is down or missing"},
      {asio::error::no_buffer_space, listen_failure::other,
       "Not serving pages: cannot listen on port 8765", "Tallisk: not serving pages",
       "Tallisk cannot listen on port 8765: the system's words. It serves no page until it is "
       "started again."},
      {asio::error::no_permission, listen_failure::other,
       "Not serving pages: cannot listen on port 8765", "Tallisk: not serving pages",
       "Tallisk cannot listen on port 8765: the system's words."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error.message());
    const listen_failure kind = classify_listen_error(c.error);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(status_line({.not_listening = kind}), c.status_line);
    const listen_failure_notice notice =
        describe_listen_failure(kind, "held by another of your programs", "the system's words");
    EXPECT_EQ(notice.title, c.title);
    EXPECT_NE(notice.body.find(c.body_part), std::string::npos) << notice.body;
  }
  EXPECT_EQ(classify_listen_error({}), listen_failure::none);
}

}  // namespace
}  // namespace tallisk
