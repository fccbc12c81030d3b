#include "link/ws_handler.hpp"

#include <exception>
#include <string_view>

#include "link/link_messages.hpp"
#include "link/ws_connection.hpp"
#include "notify/show_notification.hpp"

namespace tallisk {

namespace asio = boost::asio;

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

  co_await connection->read_messages(handle_message);
}

}  // namespace tallisk
