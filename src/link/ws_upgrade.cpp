#include "link/ws_upgrade.hpp"

#include <algorithm>
#include <string_view>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "link/ws_connection.hpp"

namespace tallisk {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

namespace {

using upgrade_request = http::request<http::empty_body>;

constexpr std::string_view server_name = "Tallisk";

bool origin_allowed(const upgrade_request& request,
                    const std::vector<std::string>& allowed_origins) {
  // A request with two Origin headers is not one a browser makes; refusing it leaves no
  // doubt about which one was checked.
  if (request.count(http::field::origin) != 1) return false;
  // Character for character: a prefix, case-folded or pattern match would let other sites in.
  std::string_view origin = request[http::field::origin];
  return std::ranges::find(allowed_origins, origin) != allowed_origins.end();
}

// A parse failure earns an answer; a peer that went away or never finished does not.
bool is_malformed(boost::system::error_code ec) {
  return ec.category() == http::make_error_code(http::error::bad_method).category() &&
         ec != http::error::end_of_stream && ec != http::error::partial_message;
}

asio::awaitable<void> refuse(beast::tcp_stream& stream, http::status status) {
  http::response<http::string_body> response{status, 11};
  response.set(http::field::server, server_name);
  response.set(http::field::content_type, "text/plain; charset=utf-8");
  if (status == http::status::upgrade_required) response.set(http::field::upgrade, "websocket");
  response.keep_alive(false);
  response.body() = std::string(http::obsolete_reason(status)) + "\n";
  response.prepare_payload();
  // Still under the handshake deadline, so a peer that does not read cannot hold us.
  co_await http::async_write(stream, response, asio::as_tuple(asio::use_awaitable));
  boost::system::error_code ignored;
  stream.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
}

void configure(ws_connection::stream_type& ws, const ws_limits& limits) {
  // Beast's own timers take over from the TCP deadline; both at once would fight.
  beast::get_lowest_layer(ws).expires_never();
  websocket::stream_base::timeout timeout{};
  timeout.handshake_timeout = limits.handshake_timeout;  // opening and closing handshakes
  timeout.idle_timeout = limits.idle_timeout;
  timeout.keep_alive_pings = true;
  ws.set_option(timeout);
  ws.set_option(websocket::stream_base::decorator(
      [](websocket::response_type& response) { response.set(http::field::server, server_name); }));
  // No permessage-deflate: messages are tens of bytes, and compression would add memory
  // per connection and a decompression-bomb surface for nothing.
  ws.set_option(websocket::permessage_deflate{});
  ws.read_message_max(limits.max_message_size);
  ws.text(true);  // every message we send is a JSON text
}

}  // namespace

asio::awaitable<std::shared_ptr<ws_connection>> ws_upgrade(
    asio::ip::tcp::socket socket, const std::vector<std::string>& allowed_origins,
    const ws_limits& limits) {
  beast::tcp_stream stream(std::move(socket));
  stream.expires_after(limits.handshake_timeout);

  beast::flat_buffer buffer;
  http::request_parser<http::empty_body> parser;
  parser.header_limit(static_cast<std::uint32_t>(limits.max_request_header_size));
  auto [read_error, bytes] =
      co_await http::async_read(stream, buffer, parser, asio::as_tuple(asio::use_awaitable));
  if (read_error) {
    if (is_malformed(read_error)) co_await refuse(stream, http::status::bad_request);
    co_return nullptr;
  }

  upgrade_request request = parser.release();
  if (!websocket::is_upgrade(request)) {
    co_await refuse(stream, http::status::upgrade_required);
    co_return nullptr;
  }
  if (!origin_allowed(request, allowed_origins)) {
    co_await refuse(stream, http::status::forbidden);
    co_return nullptr;
  }

  ws_connection::stream_type ws(std::move(stream));
  configure(ws, limits);
  // Beast answers a broken handshake (no key, wrong version) itself, with 400 or 426.
  auto [accept_error] = co_await ws.async_accept(request, asio::as_tuple(asio::use_awaitable));
  if (accept_error) co_return nullptr;
  co_return std::make_shared<ws_connection>(std::move(ws), limits.send_timeout);
}

}  // namespace tallisk
