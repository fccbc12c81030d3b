#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

namespace tallisk::test {

using namespace std::chrono_literals;

// A page, as the server meets it: a Beast WebSocket client on an event loop of its own.
// Every wait is bounded, so a server fault fails a test instead of hanging it.
class ws_test_client {
 public:
  ws_test_client();

  // Connects to 127.0.0.1:`port` and asks for the upgrade, with an Origin header when one
  // is given. Returns the HTTP status of the answer: 101 when the connection is open.
  unsigned connect(unsigned short port, std::optional<std::string> origin,
                   std::string_view target = "/");

  void send(std::string_view message, bool binary = false);

  // The next message, or nothing when the connection ended or `timeout` passed (which
  // ends the connection too); last_error() tells which.
  std::optional<std::string> receive(std::chrono::milliseconds timeout = 5s);
  bool last_was_text() const { return last_was_text_; }
  boost::system::error_code last_error() const { return last_error_; }
  // The close code the server sent, once the connection has ended.
  std::uint16_t close_code() const { return static_cast<std::uint16_t>(stream_.reason().code); }

  // Ends the connection with a normal closing handshake, as a page that is closed does.
  void close();
  // Drops the TCP connection without a closing handshake, as a crashed page would.
  void drop();

 private:
  template <typename Start>
  boost::system::error_code run(std::chrono::milliseconds timeout, Start start);

  // On the heap so that the client can move, with its stream still bound to it.
  std::unique_ptr<boost::asio::io_context> io_;
  boost::beast::websocket::stream<boost::beast::tcp_stream> stream_;
  bool last_was_text_ = false;
  boost::system::error_code last_error_;
};

// A peer that speaks raw bytes, for what no well-behaved client would send.
class raw_client {
 public:
  explicit raw_client(unsigned short port);

  void write(std::string_view bytes);
  // Sends an upgrade request from `origin` and returns the head of the server's answer.
  std::string upgrade(std::string_view origin);
  // Everything the server sends until it closes the connection, or nothing when the
  // connection is still open after `timeout`.
  std::optional<std::string> read_until_closed(std::chrono::milliseconds timeout = 5s);

 private:
  boost::asio::io_context io_;
  boost::asio::ip::tcp::socket socket_;
};

// The HTTP request a browser sends to open a WebSocket (fixed key).
std::string upgrade_request(std::string_view origin, std::string_view target = "/");

// One frame as a client sends it, masked with the zero key so the payload stays readable.
// `first_byte` holds FIN, the reserved bits and the opcode. `claimed_length` replaces the
// real payload length in the header when given.
std::string client_frame(std::uint8_t first_byte, std::string_view payload, bool masked = true,
                         std::optional<std::uint64_t> claimed_length = std::nullopt);

// A port on 127.0.0.1 that nothing listened on a moment ago.
unsigned short free_port();

// Whether a TCP connection to `address`:`port` is accepted.
bool accepts_connections(const boost::asio::ip::address& address, unsigned short port);

}  // namespace tallisk::test
