#include "link/listen_failure.hpp"

#include <boost/asio/error.hpp>

#include "link/link_port.hpp"
#include "platform/net/port_refusal.hpp"
#include "text/translation.hpp"

namespace tallisk {

namespace asio = boost::asio;

namespace {

constexpr std::string_view loopback_address = "127.0.0.1";

// A text marked for translation, in the user's language or, for the log, as written.
std::string said(std::string_view english, bool for_the_log) {
  return for_the_log ? std::string(english) : tr(english);
}

}  // namespace

listen_failure classify_listen_error(const boost::system::error_code& error) {
  if (!error) return listen_failure::none;
  if (error == asio::error::address_in_use) return listen_failure::port_in_use;
  if (error == asio::error::access_denied) return listen_failure::port_refused;
  if (error == boost::system::errc::address_not_available)
    return listen_failure::address_unavailable;
  return listen_failure::other;
}

listen_failure_notice describe_listen_failure(listen_failure failure, std::string_view holder,
                                              std::string_view error_words, bool for_the_log) {
  const std::string not_serving = said(tr_noop("Tallisk: not serving pages"), for_the_log);
  switch (failure) {
    case listen_failure::port_in_use:
      return {said(tr_noop("Tallisk: already running"), for_the_log),
              fill(said(tr_noop("Port {port} is {holder}. This copy serves no page; quit it "
                                "from its tray menu."),
                        for_the_log),
                   {{"port", TALLISK_LINK_PORT}, {"holder", said(holder, for_the_log), true}},
                   for_the_log)};
    case listen_failure::port_refused:
      return {not_serving, fill(said(describe_port_refusal().body, for_the_log),
                                {{"port", TALLISK_LINK_PORT}}, for_the_log)};
    case listen_failure::address_unavailable:
      return {not_serving,
              fill(said(tr_noop("Tallisk cannot listen on {address}, this computer's own "
                                "address: its loopback network interface is down or missing, "
                                "so Tallisk serves no page."),
                        for_the_log),
                   {{"address", loopback_address}}, for_the_log)};
    case listen_failure::none:
    case listen_failure::other: break;
  }
  return {not_serving,
          fill(said(tr_noop("Tallisk cannot listen on port {port}: {error}. It serves no page "
                            "until it is started again."),
                    for_the_log),
               {{"port", TALLISK_LINK_PORT}, {"error", error_words, true}}, for_the_log)};
}

std::string not_listening_line(listen_failure failure) {
  switch (failure) {
    case listen_failure::none: return {};
    case listen_failure::port_in_use:
      return fill(tr("Not serving pages: port {port} is in use"), {{"port", TALLISK_LINK_PORT}});
    case listen_failure::port_refused:
      return fill(tr(describe_port_refusal().status_line), {{"port", TALLISK_LINK_PORT}});
    case listen_failure::address_unavailable:
      return fill(tr("Not serving pages: {address} is not available"),
                  {{"address", loopback_address}});
    case listen_failure::other: break;
  }
  return fill(tr("Not serving pages: cannot listen on port {port}"), {{"port", TALLISK_LINK_PORT}});
}

}  // namespace tallisk
