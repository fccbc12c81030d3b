#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "link/link_messages.hpp"
#include "link/ws_gate.hpp"
#include "link/ws_limits.hpp"

namespace tallisk {

// One open WebSocket connection to a page, after a successful opening handshake. The only
// owner of its stream: what the stream allows (timeouts, message size, no compression), how
// it is read and how it is written are all decided here. Owned by shared pointers: its
// handler, `connected_clients` and each send under way all keep it alive, so whichever
// finishes last frees it.
class ws_connection : public std::enable_shared_from_this<ws_connection> {
  struct private_key {
    explicit private_key() = default;
  };

 public:
  using message_handler = std::function<void(std::string_view message, link_frame frame)>;

  // Answers the opening handshake of a request the gate let through. Returns the open
  // connection, or null when the handshake failed; a broken one (no key, a wrong version)
  // Beast has answered itself, with 400 or 426.
  static boost::asio::awaitable<std::shared_ptr<ws_connection>> accept(admitted_upgrade upgrade,
                                                                       const ws_limits& limits);

  // Only for accept, which alone may make one (std::make_shared needs it public).
  ws_connection(private_key, boost::beast::tcp_stream stream, const ws_limits& limits);

  // Reads the page's messages one after another and hands each, with the kind of frame it
  // came in, to `on_message` before reading the next. Returns when the connection ends:
  // closed by the page, closed with an error code, broken, timed out, or sent a message
  // that is malformed or too big (Beast closes those with the fitting status code).
  // Throws only what `on_message` throws.
  boost::asio::awaitable<void> read_messages(message_handler on_message);

  // Sends `text` as one WebSocket text message. Only the broadcast loop sends, one message
  // at a time and awaiting it, so there is never more than one write of ours on the stream
  // (Beast interleaves its own pongs and close frames safely). A send still unfinished after
  // the send timeout closes the connection, which ends the send and, soon, the handler.
  // Throws boost::system::system_error when the send fails.
  boost::asio::awaitable<void> send(std::shared_ptr<const std::string> text);

  // The Origin the page gave, which the gate found among the allowed origins.
  const std::string& origin() const { return origin_; }

 private:
  std::string origin_;
  boost::beast::websocket::stream<boost::beast::tcp_stream> stream_;
  std::chrono::milliseconds send_timeout_;
};

}  // namespace tallisk
