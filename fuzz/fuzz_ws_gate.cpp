// The HTTP upgrade request and the origin gate, driven through a real loopback connection
// (an ephemeral port, never the program's own): whatever bytes arrive, the gate lets
// through only a WebSocket upgrade whose one Origin header is in the list, writes nothing
// to what it lets through, and answers everything else with 400, 403 or 426 or not at all.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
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

// Runs the harness's own operations on the loopback, which finish at once when the gate behaves;
// a deadline keeps a stall in them from passing for a stall in the gate, or from hiding one.
void run_harness_steps(asio::io_context& io, const char* what) {
  io.restart();
  io.run_for(std::chrono::seconds(3));
  if (!io.stopped()) {
    std::fprintf(stderr, "fuzz_ws_gate: %s did not finish within 3 s\n", what);
    fail();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static loopback net;
  // Connected and accepted asynchronously: a blocking connect interrupted by libFuzzer's timer
  // signal and tried again leaves the first connection in the backlog, and the gate would be
  // handed a stranger's socket while this run's client waits.
  tcp::socket client(net.io);
  tcp::socket server(net.io);
  boost::system::error_code connect_error = asio::error::would_block;
  boost::system::error_code accept_error = asio::error::would_block;
  client.async_connect(net.acceptor.local_endpoint(),
                       [&](boost::system::error_code ec) { connect_error = ec; });
  net.acceptor.async_accept(server, [&](boost::system::error_code ec) { accept_error = ec; });
  run_harness_steps(net.io, "connecting to the gate");
  if (connect_error || accept_error) fail();
  if (server.remote_endpoint() != client.local_endpoint()) fail();

  // The whole request, then the end of it: the gate never waits on its deadline. Far more
  // than the header limit fits in the socket's buffer, so the write cannot block.
  const std::size_t length = std::min<std::size_t>(size, 64 * 1024);
  boost::system::error_code ec;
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

  // The gate has finished, so its side of the connection is closed: the answer is all there.
  std::string answer;
  asio::async_read(client, asio::dynamic_buffer(answer),
                   [](boost::system::error_code, std::size_t) {});
  run_harness_steps(net.io, "reading the gate's answer after it finished");
  if (answer.empty()) return 0;
  if (was_admitted) fail();
  if (!answer.starts_with("HTTP/1.1 400 ") && !answer.starts_with("HTTP/1.1 403 ") &&
      !answer.starts_with("HTTP/1.1 426 "))
    fail();
  if (answer.find("\r\nServer: Tallisk\r\n") == std::string::npos) fail();
  return 0;
}
