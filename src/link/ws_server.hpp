#pragma once

#include <stop_token>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "link/allowed_origins.hpp"
#include "link/connection_set.hpp"
#include "link/link_status.hpp"
#include "link/message_queue.hpp"
#include "link/ws_limits.hpp"
#include "text/translation.hpp"

namespace tallisk {

// Where pages reach the program: ws://127.0.0.1:8765/ (ws_link_port). IPv4 loopback only,
// so nothing on the network, and nothing on ::1, can connect.
boost::asio::ip::tcp::endpoint ws_link_endpoint();

// Shown once the server listens, when the settings file could not be used.
inline constexpr std::string_view settings_file_problem_title =
    tr_noop("Tallisk: settings file not used");

// The server thread's entry. Runs an event loop of its own for the link server and the
// broadcast loop, reporting the connected pages to `status`, and returns when they fail or
// when `stop` is requested. Never throws.
// When it cannot listen (the port held by another program, a second running copy most often,
// or refused by the system), it says so once, with what it means (a log line, a notification,
// `status`), and then, until `stop`, takes and drops what the clipboard thread queues, so the
// queue does not grow while this copy serves no page.
void run_ws_server(const boost::asio::ip::tcp::endpoint& endpoint,
                   connection_set& connected_clients, message_queue& message_queue,
                   const allowed_origins_setting& setting, link_status& status,
                   const ws_limits& limits = {}, std::stop_token stop = {});

// Listens on `endpoint`, reports a settings file that could not be used, then serves
// connections (each through `ws_handler`) and runs `ws_broadcast_loop`, for ever. Throws
// listen_error when it cannot listen.
// The server could not open, bind or listen on its endpoint.
class listen_error : public boost::system::system_error {
 public:
  using system_error::system_error;
};

boost::asio::awaitable<void> ws_server_with_broadcast(
    const boost::asio::ip::tcp::endpoint& endpoint, connection_set& connected_clients,
    message_queue& message_queue, const allowed_origins_setting& setting, const ws_limits& limits);

}  // namespace tallisk
