#pragma once

#include <chrono>
#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

namespace tallisk {

// One open WebSocket connection to a page, after a successful opening handshake. Owned by
// shared pointers: its handler, `connected_clients` and each send under way all keep it
// alive, so whichever finishes last frees it.
class ws_connection : public std::enable_shared_from_this<ws_connection> {
 public:
  using stream_type = boost::beast::websocket::stream<boost::beast::tcp_stream>;

  ws_connection(stream_type stream, std::chrono::milliseconds send_timeout);

  // Sends `text` as one WebSocket text message. Only the broadcast loop sends, one message
  // at a time and awaiting it, so there is never more than one write of ours on the stream
  // (Beast interleaves its own pongs and close frames safely). A send still unfinished after
  // the send timeout closes the connection, which ends the send and, soon, the handler.
  // Throws boost::system::system_error when the send fails.
  boost::asio::awaitable<void> send(std::shared_ptr<const std::string> text);

  stream_type& stream() { return stream_; }

 private:
  stream_type stream_;
  std::chrono::milliseconds send_timeout_;
};

}  // namespace tallisk
