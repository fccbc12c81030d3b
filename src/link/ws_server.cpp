#include "link/ws_server.hpp"

#include <chrono>
#include <exception>
#include <iostream>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "link/ws_broadcast_loop.hpp"
#include "link/ws_connection.hpp"
#include "link/ws_handler.hpp"
#include "link/ws_gate.hpp"
#include "notify/show_notification.hpp"

namespace tallisk {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

asio::awaitable<void> serve_connection(tcp::socket socket, connection_set& connected_clients,
                                       const origin_setting& origins, const ws_limits& limits) {
  try {
    if (auto upgrade = co_await ws_gate(std::move(socket), origins.allowed_origins, limits))
      if (auto connection = co_await ws_connection::accept(std::move(*upgrade), limits))
        co_await ws_handler(std::move(connection), connected_clients);
  } catch (const std::exception&) {
    // Whatever goes wrong with one connection stays with that connection.
  }
}

asio::awaitable<void> accept_connections(tcp::acceptor& acceptor,
                                         connection_set& connected_clients,
                                         const origin_setting& origins, const ws_limits& limits) {
  auto executor = co_await asio::this_coro::executor;
  asio::steady_timer pause(executor);
  for (;;) {
    auto [ec, socket] = co_await acceptor.async_accept(asio::as_tuple(asio::use_awaitable));
    if (ec == asio::error::operation_aborted) co_return;
    if (ec) {
      // Typically out of file descriptors: the pending connection stays queued, so trying
      // again at once would spin. Wait a cycle and go on serving the connections we have.
      pause.expires_after(std::chrono::milliseconds(100));
      co_await pause.async_wait(asio::use_awaitable);
      continue;
    }
    asio::co_spawn(executor,
                   serve_connection(std::move(socket), connected_clients, origins, limits),
                   asio::detached);
  }
}

}  // namespace

tcp::endpoint ws_link_endpoint() { return {asio::ip::address_v4::loopback(), 8765}; }

asio::awaitable<void> ws_server_with_broadcast(const tcp::endpoint& endpoint,
                                               connection_set& connected_clients,
                                               message_queue& message_queue,
                                               const origin_setting& origins,
                                               const ws_limits& limits) {
  tcp::acceptor acceptor(co_await asio::this_coro::executor);
  acceptor.open(endpoint.protocol());
#ifndef _WIN32
  // Lets a restarted copy listen while the last one's connections linger in TIME_WAIT; a
  // port held by a running listener still cannot be taken. (On Windows the same option
  // would let a second copy share the port, so it is left off there.)
  acceptor.set_option(tcp::acceptor::reuse_address(true));
#endif
  acceptor.bind(endpoint);
  acceptor.listen();

  if (!origins.problems.empty())
    show_notification(origin_problem_title, describe_origin_problems(origins), true);

  using namespace asio::experimental::awaitable_operators;
  co_await (accept_connections(acceptor, connected_clients, origins, limits) &&
            ws_broadcast_loop(message_queue, connected_clients));
}

void run_ws_server(const tcp::endpoint& endpoint, connection_set& connected_clients,
                   message_queue& message_queue, const origin_setting& origins,
                   const ws_limits& limits, std::stop_token stop) {
  try {
    asio::io_context io(1);
    std::exception_ptr failure;
    asio::co_spawn(
        io, ws_server_with_broadcast(endpoint, connected_clients, message_queue, origins, limits),
        [&](std::exception_ptr e) {
          failure = e;
          io.stop();  // the connections end with the server, as the thread does
        });
    std::stop_callback on_stop(stop, [&io] { io.stop(); });
    io.run();
    if (failure) std::rethrow_exception(failure);
  } catch (const boost::system::system_error& e) {
    std::cerr << "Tallisk: the link server on " << endpoint << " stopped: " << e.code().message()
              << (e.code() == asio::error::address_in_use
                      ? " (is another copy running?); this copy will not serve pages"
                      : "")
              << '\n';
  } catch (const std::exception& e) {
    std::cerr << "Tallisk: the link server on " << endpoint << " stopped: " << e.what() << '\n';
  }
}

}  // namespace tallisk
