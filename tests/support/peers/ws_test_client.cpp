#include "support/peers/ws_test_client.hpp"

#include <array>
#include <functional>
#include <stdexcept>

#include <boost/asio/buffer.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/field.hpp>

namespace tallisk::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using asio::ip::tcp;
using boost::system::error_code;

namespace {

tcp::endpoint loopback(unsigned short port) { return {asio::ip::address_v4::loopback(), port}; }

// Runs the loop until the operation started by `start` completes; the loop's own timers
// bound the wait.
template <typename Start>
error_code run_until_done(asio::io_context& io, Start start) {
  error_code result;
  bool done = false;
  start([&](error_code ec, auto&&...) {
    result = ec;
    done = true;
  });
  io.restart();
  while (!done && io.run_one()) {
  }
  if (!done) throw std::logic_error("the test client's operation never completed");
  return result;
}

}  // namespace

ws_test_client::ws_test_client() : io_(std::make_unique<asio::io_context>()), stream_(*io_) {}

template <typename Start>
error_code ws_test_client::run(std::chrono::milliseconds timeout, Start start) {
  beast::get_lowest_layer(stream_).expires_after(timeout);
  last_error_ = run_until_done(*io_, start);
  return last_error_;
}

unsigned ws_test_client::connect(unsigned short port, std::optional<std::string> origin,
                                 std::string_view target) {
  // Generous: under Wine the first connections to a server of a fresh prefix wait while
  // Wine starts the service behind the TCP table the server asks about its peers.
  constexpr auto connect_timeout = 20s;
  if (run(connect_timeout,
          [&](auto done) { beast::get_lowest_layer(stream_).async_connect(loopback(port), done); }))
    throw std::runtime_error("cannot connect: " + last_error_.message());
  stream_.set_option(websocket::stream_base::decorator([origin](websocket::request_type& request) {
    if (origin) request.set(beast::http::field::origin, *origin);
  }));
  websocket::response_type response;
  run(connect_timeout, [&](auto done) {
    stream_.async_handshake(response, "127.0.0.1:" + std::to_string(port), target, done);
  });
  return response.result_int();
}

void ws_test_client::send(std::string_view message, bool binary) {
  stream_.binary(binary);
  if (run(5s, [&](auto done) { stream_.async_write(asio::buffer(message), done); }))
    throw std::runtime_error("cannot send: " + last_error_.message());
}

std::optional<std::string> ws_test_client::receive(std::chrono::milliseconds timeout) {
  beast::flat_buffer buffer;
  if (run(timeout, [&](auto done) { stream_.async_read(buffer, done); })) return std::nullopt;
  last_was_text_ = stream_.got_text();
  return beast::buffers_to_string(buffer.data());
}

void ws_test_client::close() {
  run(5s, [&](auto done) { stream_.async_close(websocket::close_code::normal, done); });
}

void ws_test_client::drop() {
  error_code ignored;
  beast::get_lowest_layer(stream_).socket().close(ignored);
}

raw_client::raw_client(unsigned short port) : socket_(io_) { socket_.connect(loopback(port)); }

void raw_client::write(std::string_view bytes) { asio::write(socket_, asio::buffer(bytes)); }

std::string raw_client::upgrade(std::string_view origin) {
  write(upgrade_request(origin));
  std::string head;
  asio::read_until(socket_, asio::dynamic_buffer(head), "\r\n\r\n");
  return head;
}

std::optional<std::string> raw_client::read_until_closed(std::chrono::milliseconds timeout) {
  std::string received;
  std::array<char, 4096> chunk;
  bool closed = false;
  std::function<void()> read_more = [&] {
    socket_.async_read_some(asio::buffer(chunk), [&](error_code ec, std::size_t size) {
      received.append(chunk.data(), size);
      if (ec) {
        closed = true;
        return;
      }
      read_more();
    });
  };
  read_more();
  io_.restart();
  io_.run_for(timeout);
  if (!closed) return std::nullopt;
  return received;
}

std::string upgrade_request(std::string_view origin, std::string_view target) {
  return "GET " + std::string(target) +
         " HTTP/1.1\r\n"
         "Host: 127.0.0.1\r\n"
         "Upgrade: websocket\r\n"
         "Connection: Upgrade\r\n"
         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
         "Sec-WebSocket-Version: 13\r\n"
         "Origin: " +
         std::string(origin) + "\r\n\r\n";
}

std::string client_frame(std::uint8_t first_byte, std::string_view payload, bool masked,
                         std::optional<std::uint64_t> claimed_length) {
  std::uint64_t length = claimed_length.value_or(payload.size());
  std::string frame(1, static_cast<char>(first_byte));
  const std::uint8_t mask_bit = masked ? 0x80 : 0x00;
  if (length < 126) {
    frame += static_cast<char>(mask_bit | length);
  } else if (length <= 0xffff) {
    frame += static_cast<char>(mask_bit | 126);
    for (int shift = 8; shift >= 0; shift -= 8) frame += static_cast<char>(length >> shift);
  } else {
    frame += static_cast<char>(mask_bit | 127);
    for (int shift = 56; shift >= 0; shift -= 8) frame += static_cast<char>(length >> shift);
  }
  if (masked) frame.append(4, '\0');
  return frame + std::string(payload);
}

unsigned short free_port() {
  asio::io_context io;
  tcp::acceptor acceptor(io, loopback(0));
  return acceptor.local_endpoint().port();
}

bool accepts_connections(const asio::ip::address& address, unsigned short port) {
  asio::io_context io;
  tcp::socket socket(io);
  error_code ec;
  socket.connect({address, port}, ec);
  return !ec;
}

}  // namespace tallisk::test
