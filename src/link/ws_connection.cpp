#include "link/ws_connection.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/websocket/option.hpp>

namespace tallisk {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

ws_connection::ws_connection(private_key, beast::tcp_stream stream, const ws_limits& limits)
    : stream_(std::move(stream)), send_timeout_(limits.send_timeout) {
  // Beast's own timers take over from the TCP deadline; both at once would fight.
  beast::get_lowest_layer(stream_).expires_never();
  websocket::stream_base::timeout timeout{};
  timeout.handshake_timeout = limits.handshake_timeout;  // opening and closing handshakes
  timeout.idle_timeout = limits.idle_timeout;
  timeout.keep_alive_pings = true;
  stream_.set_option(timeout);
  stream_.set_option(websocket::stream_base::decorator([](websocket::response_type& response) {
    response.set(http::field::server, ws_server_name);
  }));
  // No permessage-deflate: messages are tens of bytes, and compression would add memory
  // per connection and a decompression-bomb surface for nothing.
  stream_.set_option(websocket::permessage_deflate{});
  stream_.read_message_max(limits.max_message_size);
  stream_.text(true);  // every message we send is a JSON text
}

asio::awaitable<std::shared_ptr<ws_connection>> ws_connection::accept(admitted_upgrade upgrade,
                                                                      const ws_limits& limits) {
  auto connection =
      std::make_shared<ws_connection>(private_key{}, std::move(upgrade.stream), limits);
  const std::string_view origin = upgrade.request[http::field::origin];
  connection->origin_ = std::string(origin);
  auto [ec] = co_await connection->stream_.async_accept(upgrade.request,
                                                        asio::as_tuple(asio::use_awaitable));
  if (ec) co_return nullptr;
  co_return connection;
}

asio::awaitable<void> ws_connection::read_messages(message_handler on_message) {
  auto self = shared_from_this();
  beast::flat_buffer buffer;
  for (;;) {
    auto [ec, size] = co_await stream_.async_read(buffer, asio::as_tuple(asio::use_awaitable));
    // Every way a connection ends is the same to the page's handler: it ends, quietly.
    if (ec) co_return;
    on_message(std::string_view(static_cast<const char*>(buffer.data().data()), size),
               stream_.got_text() ? link_frame::text : link_frame::binary);
    buffer.consume(size);
  }
}

asio::awaitable<void> ws_connection::send(std::shared_ptr<const std::string> text) {
  auto self = shared_from_this();
  asio::steady_timer deadline(co_await asio::this_coro::executor, send_timeout_);
  deadline.async_wait([weak = weak_from_this()](boost::system::error_code ec) {
    if (ec) return;  // the send finished first and cancelled the deadline
    if (auto connection = weak.lock()) {
      // Closing the socket is the only safe way to abandon a WebSocket write part-way
      // through a frame; the pending read fails too, so the handler ends and cleans up.
      // Cancelling first ends the write at once also where closing alone leaves an
      // overlapped send pending until its data drains (seen under Wine).
      auto& socket = beast::get_lowest_layer(connection->stream_).socket();
      boost::system::error_code ignored;
      socket.cancel(ignored);
      socket.close(ignored);
    }
  });
  // Cancel the deadline on every way out, including a failed write.
  struct cancel_on_exit {
    asio::steady_timer& timer;
    ~cancel_on_exit() { timer.cancel(); }
  } guard{deadline};
  co_await stream_.async_write(asio::buffer(*text), asio::use_awaitable);
}

}  // namespace tallisk
