#include "link/ws_listener.hpp"

#include <chrono>
#include <exception>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "link/peer_admission.hpp"
#include "link/refusal_log.hpp"
#include "link/ws_connection.hpp"
#include "link/ws_gate.hpp"
#include "link/ws_handler.hpp"
#include "platform/net/listen_options.hpp"

namespace tallisk {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

asio::awaitable<void> serve_connection(tcp::socket socket, connection_set& connected_clients,
                                       const std::vector<std::string>& allowed_origins,
                                       const ws_limits& limits) {
  try {
    // Before a byte of the request is read: another user's program gets nothing at all.
    if (!peer_is_this_users(socket)) co_return;
    auto upgrade = co_await ws_gate(std::move(socket), allowed_origins, limits);
    if (!upgrade) co_return;
    auto connection = co_await ws_connection::accept(std::move(*upgrade), limits);
    if (!connection) co_return;
    co_await ws_handler(std::move(connection), connected_clients);
  } catch (const std::exception&) {
    // Whatever goes wrong with one connection stays with that connection.
  }
}

// The counts of refusal bursts reach the log within seconds of their minute's end, even when
// nothing knocks after the burst.
asio::awaitable<void> say_refusal_counts() {
  asio::steady_timer tick(co_await asio::this_coro::executor);
  for (;;) {
    tick.expires_after(std::chrono::seconds(5));
    co_await tick.async_wait(asio::use_awaitable);
    link_refusals().say_ended_minutes();
  }
}

asio::awaitable<void> accept_each(tcp::acceptor& acceptor, connection_set& connected_clients,
                                  const std::vector<std::string>& allowed_origins,
                                  const ws_limits& limits) {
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
    keep_from_started_programs(socket);
    asio::co_spawn(executor,
                   serve_connection(std::move(socket), connected_clients, allowed_origins, limits),
                   asio::detached);
  }
}

}  // namespace

asio::awaitable<void> accept_connections(tcp::acceptor& acceptor, connection_set& connected_clients,
                                         const std::vector<std::string>& allowed_origins,
                                         const ws_limits& limits) {
  using namespace asio::experimental::awaitable_operators;
  // The counting ends with the accept loop.
  co_await (accept_each(acceptor, connected_clients, allowed_origins, limits) ||
            say_refusal_counts());
}

}  // namespace tallisk
