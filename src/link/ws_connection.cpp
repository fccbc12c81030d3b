#include "link/ws_connection.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace tallisk {

namespace asio = boost::asio;
namespace beast = boost::beast;

ws_connection::ws_connection(stream_type stream, std::chrono::milliseconds send_timeout)
    : stream_(std::move(stream)), send_timeout_(send_timeout) {}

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
