#include "link/ws_gate.hpp"

#include <algorithm>
#include <cstdint>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "link/quoted.hpp"
#include "link/refusal_log.hpp"

namespace tallisk {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

namespace {

using upgrade_request = http::request<http::empty_body>;

bool origin_allowed(const upgrade_request& request,
                    const std::vector<std::string>& allowed_origins) {
  // A request with two Origin headers is not one a browser makes; refusing it leaves no
  // doubt about which one was checked.
  if (request.count(http::field::origin) != 1) return false;
  // Character for character: a prefix, case-folded or pattern match would let other sites in.
  std::string_view origin = request[http::field::origin];
  return std::ranges::find(allowed_origins, origin) != allowed_origins.end();
}

// What a refused page said it was, for the log: quoted, since a page may send anything.
std::string refused_origin(const upgrade_request& request) {
  const auto count = request.count(http::field::origin);
  if (count == 0) return "no Origin";
  if (count > 1) return std::to_string(count) + " Origin headers";
  return "the origin " + quoted(request[http::field::origin]);
}

// A parse failure earns an answer; a peer that went away or never finished does not.
bool is_malformed(boost::system::error_code ec) {
  return ec.category() == http::make_error_code(http::error::bad_method).category() &&
         ec != http::error::end_of_stream && ec != http::error::partial_message;
}

asio::awaitable<void> refuse(beast::tcp_stream& stream, http::status status) {
  http::response<http::string_body> response{status, 11};
  response.set(http::field::server, ws_server_name);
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

}  // namespace

asio::awaitable<std::optional<admitted_upgrade>> ws_gate(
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
    co_return std::nullopt;
  }

  upgrade_request request = parser.release();
  if (!websocket::is_upgrade(request)) {
    co_await refuse(stream, http::status::upgrade_required);
    co_return std::nullopt;
  }
  if (!origin_allowed(request, allowed_origins)) {
    const std::string origin = refused_origin(request);
    link_refusals().refused("pages with " + origin,
                            "refused a page with " + origin + ": not in allowed_origins");
    co_await refuse(stream, http::status::forbidden);
    co_return std::nullopt;
  }
  co_return admitted_upgrade{std::move(stream), std::move(request)};
}

}  // namespace tallisk
