// A WebSocket page that runs under Wine beside tallisk.exe, for the smoke test: a program of
// the same Windows user, as a browser is (a program outside Wine has no Windows owner, and
// Tallisk closes on connections whose owner it cannot tell).
//   ws_page PORT ORIGIN COUNT MESSAGE SEND_WHEN
// Connects to 127.0.0.1:PORT as a page from ORIGIN and prints "status <HTTP status>"; prints
// "message <text>" for each message it gets; after COUNT of them, waits for the file
// SEND_WHEN to exist and sends MESSAGE; goes on printing until the connection ends.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/websocket/stream.hpp>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using asio::ip::tcp;

namespace {

void print_line(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fputs("usage: ws_page PORT ORIGIN COUNT MESSAGE SEND_WHEN\n", stderr);
    return 2;
  }
  const std::string port = argv[1];
  const std::string origin = argv[2];
  const int count = std::stoi(argv[3]);
  const std::string message = argv[4];
  const std::filesystem::path send_when = argv[5];

  asio::io_context io;
  websocket::stream<tcp::socket> page(io);
  boost::system::error_code ec;
  page.next_layer().connect({asio::ip::make_address_v4("127.0.0.1"),
                             static_cast<unsigned short>(std::stoi(port))}, ec);
  if (ec) {
    print_line("status 0 " + ec.message());
    return 1;
  }
  page.set_option(websocket::stream_base::decorator(
      [&](websocket::request_type& request) { request.set(beast::http::field::origin, origin); }));
  websocket::response_type response;
  page.handshake(response, "127.0.0.1:" + port, "/", ec);
  print_line("status " + std::to_string(response.result_int()) + (ec ? " " + ec.message() : ""));
  if (ec) return 1;

  for (int received = 0;; ++received) {
    if (received == count) {
      for (int wait = 0; wait < 1200 && !std::filesystem::exists(send_when); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      page.text(true);
      page.write(asio::buffer(message), ec);
      if (ec) print_line("send failed " + ec.message());
    }
    beast::flat_buffer buffer;
    page.read(buffer, ec);
    if (ec) break;
    print_line("message " + beast::buffers_to_string(buffer.data()));
  }
  print_line("closed");
  return 0;
}
