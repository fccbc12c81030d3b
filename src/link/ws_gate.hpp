#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>

#include "link/ws_limits.hpp"

namespace tallisk {

// The Server header of every answer to an upgrade request, refusal or not.
inline constexpr std::string_view ws_server_name = "Tallisk";

// An upgrade request that passed the gate, with the TCP stream it came on. Its opening
// handshake is still unanswered, and the handshake deadline is still running on the stream.
struct admitted_upgrade {
  boost::beast::tcp_stream stream;
  boost::beast::http::request<boost::beast::http::empty_body> request;
};

// The gate every accepted socket passes: reads the HTTP request and lets through only a
// WebSocket upgrade request from one of `allowed_origins`. Anything else is answered and
// closed here, and nothing is returned:
//   - not a WebSocket upgrade (a plain page load):              426 Upgrade Required
//   - no Origin header, several, or one not in the list:        403 Forbidden
//   - a malformed or oversized request:                         400 Bad Request
//   - silence or a drop before the request is complete:         closed without an answer
// The request path and query are not looked at.
boost::asio::awaitable<std::optional<admitted_upgrade>> ws_gate(
    boost::asio::ip::tcp::socket socket, const std::vector<std::string>& allowed_origins,
    const ws_limits& limits);

}  // namespace tallisk
