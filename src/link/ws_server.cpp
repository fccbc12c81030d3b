#include "link/ws_server.hpp"

#include <exception>
#include <string>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/this_coro.hpp>

#include "link/ws_broadcast_loop.hpp"
#include "link/port_holder.hpp"
#include "link/ws_listener.hpp"
#include "log/log.hpp"
#include "notify/show_notification.hpp"
#include "platform/listen_options.hpp"

namespace tallisk {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

std::string endpoint_text(const tcp::endpoint& endpoint) {
  return endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
}

}  // namespace

tcp::endpoint ws_link_endpoint() { return {asio::ip::address_v4::loopback(), 8765}; }

asio::awaitable<void> ws_server_with_broadcast(const tcp::endpoint& endpoint,
                                               connection_set& connected_clients,
                                               message_queue& message_queue,
                                               const allowed_origins_setting& setting,
                                               const ws_limits& limits) {
  tcp::acceptor acceptor(co_await asio::this_coro::executor);
  acceptor.open(endpoint.protocol());
  set_listen_options(acceptor);
  acceptor.bind(endpoint);
  acceptor.listen();

  if (!setting.problems.empty())
    show_notification(settings_file_problem_title, describe_allowed_origins_problems(setting),
                      true);

  using namespace asio::experimental::awaitable_operators;
  co_await (accept_connections(acceptor, connected_clients, setting.allowed_origins, limits) &&
            ws_broadcast_loop(message_queue, connected_clients));
}

void run_ws_server(const tcp::endpoint& endpoint, connection_set& connected_clients,
                   message_queue& message_queue, const allowed_origins_setting& setting,
                   const ws_limits& limits, std::stop_token stop) {
  try {
    asio::io_context io(1);
    std::exception_ptr failure;
    asio::co_spawn(
        io, ws_server_with_broadcast(endpoint, connected_clients, message_queue, setting, limits),
        [&](std::exception_ptr e) {
          failure = e;
          io.stop();  // the connections end with the server, as the thread does
        });
    std::stop_callback on_stop(stop, [&io] { io.stop(); });
    io.run();
    if (failure) std::rethrow_exception(failure);
  } catch (const boost::system::system_error& e) {
    log_line("the link server on " + endpoint_text(endpoint) + " stopped: " + e.code().message() +
             (e.code() == asio::error::address_in_use
                  ? " (the port is " + describe_port_holder(endpoint) +
                        "); this copy will not serve pages"
                  : ""));
  } catch (const std::exception& e) {
    log_line("the link server on " + endpoint_text(endpoint) + " stopped: " + e.what());
  }
}

}  // namespace tallisk
