#include "link/listen_failure.hpp"

#include <boost/asio/error.hpp>

#include "link/link_port.hpp"
#include "platform/net/port_refusal.hpp"

namespace tallisk {

namespace asio = boost::asio;

listen_failure classify_listen_error(const boost::system::error_code& error) {
  if (!error) return listen_failure::none;
  if (error == asio::error::address_in_use) return listen_failure::port_in_use;
  if (error == asio::error::access_denied) return listen_failure::port_refused;
  if (error == boost::system::errc::address_not_available)
    return listen_failure::address_unavailable;
  return listen_failure::other;
}

listen_failure_notice describe_listen_failure(listen_failure failure, std::string_view holder,
                                              std::string_view error_words) {
  constexpr std::string_view not_serving = "Tallisk: not serving pages";
  switch (failure) {
    case listen_failure::port_in_use:
      return {"Tallisk: already running", "Port " TALLISK_LINK_PORT " is " + std::string(holder) +
                                              ". This copy serves no page; quit it from its "
                                              "tray menu."};
    case listen_failure::port_refused:
      return {std::string(not_serving), describe_port_refusal(TALLISK_LINK_PORT).body};
    case listen_failure::address_unavailable:
      return {std::string(not_serving),
              "Tallisk cannot listen on 127.0.0.1, this computer's own address: its loopback "
              "network interface is down or missing, so Tallisk serves no page."};
    case listen_failure::none:
    case listen_failure::other: break;
  }
  return {std::string(not_serving), "Tallisk cannot listen on port " TALLISK_LINK_PORT ": " +
                                        std::string(error_words) +
                                        ". It serves no page until it is started again."};
}

std::string not_listening_line(listen_failure failure) {
  switch (failure) {
    case listen_failure::none: return {};
    case listen_failure::port_in_use:
      return "Not serving pages: port " TALLISK_LINK_PORT " is in use";
    case listen_failure::port_refused: return describe_port_refusal(TALLISK_LINK_PORT).status_line;
    case listen_failure::address_unavailable:
      return "Not serving pages: 127.0.0.1 is not available";
    case listen_failure::other: break;
  }
  return "Not serving pages: cannot listen on port " TALLISK_LINK_PORT;
}

}  // namespace tallisk
