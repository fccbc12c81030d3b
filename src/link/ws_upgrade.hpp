#pragma once

#include <memory>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "link/ws_limits.hpp"

namespace tallisk {

class ws_connection;

// The gate every accepted socket passes: reads the HTTP request and completes the WebSocket
// opening handshake only for an upgrade request from one of `allowed_origins`. Returns the
// open connection, or null when the socket was refused and closed:
//   - not a WebSocket upgrade (a plain page load):              426 Upgrade Required
//   - no Origin header, several, or one not in the list:        403 Forbidden
//   - a malformed or oversized request, a broken handshake:     400 Bad Request
//   - silence or a drop before the request is complete:         closed without an answer
// The request path and query are not looked at, and no subprotocol is offered.
boost::asio::awaitable<std::shared_ptr<ws_connection>> ws_upgrade(
    boost::asio::ip::tcp::socket socket, const std::vector<std::string>& allowed_origins,
    const ws_limits& limits);

}  // namespace tallisk
