// The HTTP upgrade request and the origin gate, driven through a real loopback connection
// (an ephemeral port, never the program's own): whatever bytes arrive, the gate lets
// through only a WebSocket upgrade whose one Origin header is in the list, writes nothing
// to what it lets through, and answers everything else with 400, 403 or 426 or not at all.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "link/ws_gate.hpp"

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

const std::vector<std::string> allowed_origins = {"https://vemora.com", "http://127.0.0.1:8000"};

struct loopback {
  asio::io_context io;
  tcp::acceptor acceptor{io, tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0)};
};

[[noreturn]] void fail() { std::abort(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static loopback net;
  // libFuzzer's own timer signals can interrupt a blocking call; that is no finding.
  tcp::socket client(net.io);
  boost::system::error_code ec;
  do {
    client.close(ec);
    client.connect(net.acceptor.local_endpoint(), ec);
  } while (ec == asio::error::interrupted);
  if (ec) fail();
  tcp::socket server(net.io);
  do net.acceptor.accept(server, ec);
  while (ec == asio::error::interrupted);
  if (ec) fail();
  // The whole request, then the end of it: the gate never waits on its deadline. Far more
  // than the header limit fits in the socket's buffer, so the write cannot block.
  const std::size_t length = std::min<std::size_t>(size, 64 * 1024);
  std::size_t written = 0;
  do written += asio::write(client, asio::buffer(data + written, length - written), ec);
  while (ec == asio::error::interrupted);
  if (ec) fail();
  client.shutdown(tcp::socket::shutdown_send);

  tallisk::ws_limits limits;
  limits.handshake_timeout = std::chrono::seconds(5);
  std::optional<tallisk::admitted_upgrade> admitted;
  bool done = false;
  asio::co_spawn(net.io, tallisk::ws_gate(std::move(server), allowed_origins, limits),
                 [&](std::exception_ptr error, std::optional<tallisk::admitted_upgrade> result) {
                   if (error) fail();  // the gate answers, it never throws
                   if (result) admitted.emplace(std::move(*result));
                   done = true;
                 });
  net.io.restart();
  net.io.run();
  if (!done) fail();

  const bool was_admitted = admitted.has_value();
  if (admitted) {
    const auto& request = admitted->request;
    namespace http = boost::beast::http;
    if (!boost::beast::websocket::is_upgrade(request)) fail();
    if (request.count(http::field::origin) != 1) fail();
    const std::string_view origin = request[http::field::origin];
    bool listed = false;
    for (const auto& allowed : allowed_origins) listed |= origin == allowed;
    if (!listed) fail();
    admitted.reset();  // closes the connection: the client reads what was written, nothing
  }

  std::string answer;
  do asio::read(client, asio::dynamic_buffer(answer), ec);
  while (ec == asio::error::interrupted);
  if (answer.empty()) return 0;
  if (was_admitted) fail();
  if (!answer.starts_with("HTTP/1.1 400 ") && !answer.starts_with("HTTP/1.1 403 ") &&
      !answer.starts_with("HTTP/1.1 426 "))
    fail();
  if (answer.find("\r\nServer: Tallisk\r\n") == std::string::npos) fail();
  return 0;
}
