#include "link/ws_handler.hpp"

#include <exception>
#include <string_view>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include "link/link_messages.hpp"
#include "link/ws_connection.hpp"
#include "notify/show_notification.hpp"

namespace tallisk {

namespace asio = boost::asio;
namespace beast = boost::beast;

namespace {

void handle_message(std::string_view message, link_frame frame) {
  try {
    if (auto request = read_link_message(message, frame))
      // Synchronous by design: the whole server thread waits until the desktop has it,
      // which keeps a page's notifications in the order it sent them.
      show_notification(request->title, request->msg, request->is_error);
  } catch (const std::exception&) {
    // One message that cannot be handled must not end the connection.
  }
}

}  // namespace

asio::awaitable<void> ws_handler(std::shared_ptr<ws_connection> connection,
                                 connection_set& connected_clients) {
  connected_clients.add(connection);
  // Removal must also happen when the event loop is torn down with this task suspended.
  struct leave_on_exit {
    connection_set& clients;
    const std::shared_ptr<ws_connection>& connection;
    ~leave_on_exit() { clients.remove(connection); }
  } guard{connected_clients, connection};

  auto& stream = connection->stream();
  beast::flat_buffer buffer;
  for (;;) {
    auto [ec, size] = co_await stream.async_read(buffer, asio::as_tuple(asio::use_awaitable));
    // Closed by the page, closed with an error code, broken, timed out or too big: all
    // end the connection the same way, quietly.
    if (ec) break;
    std::string_view message(static_cast<const char*>(buffer.data().data()), size);
    handle_message(message, stream.got_text() ? link_frame::text : link_frame::binary);
    buffer.consume(size);
  }
}

}  // namespace tallisk
