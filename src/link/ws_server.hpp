#pragma once

#include <stop_token>
#include <string_view>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "link/allowed_origins.hpp"
#include "link/connection_set.hpp"
#include "link/message_queue.hpp"
#include "link/ws_limits.hpp"

namespace tallisk {

// Where pages reach the program: ws://127.0.0.1:8765/. IPv4 loopback only, so nothing on
// the network, and nothing on ::1, can connect.
boost::asio::ip::tcp::endpoint ws_link_endpoint();

// Shown once the server listens, when the settings file could not be used.
inline constexpr std::string_view settings_file_problem_title = "Tallisk: settings file not used";

// The server thread's entry. Runs an event loop of its own for the link server and the
// broadcast loop, and returns only when they fail (the port is taken, say by a second
// running copy: one line on standard error, saying whose program holds the port, nothing
// for the user) or when `stop` is requested. Never throws.
void run_ws_server(const boost::asio::ip::tcp::endpoint& endpoint,
                   connection_set& connected_clients, message_queue& message_queue,
                   const allowed_origins_setting& setting, const ws_limits& limits = {},
                   std::stop_token stop = {});

// Listens on `endpoint`, reports a settings file that could not be used, then serves
// connections (each through `ws_handler`) and runs `ws_broadcast_loop`, for ever. Throws
// boost::system::system_error when it cannot listen.
boost::asio::awaitable<void> ws_server_with_broadcast(
    const boost::asio::ip::tcp::endpoint& endpoint, connection_set& connected_clients,
    message_queue& message_queue, const allowed_origins_setting& setting,
    const ws_limits& limits);

}  // namespace tallisk
