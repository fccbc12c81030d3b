#include "link/ws_server.hpp"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <string>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/this_coro.hpp>

#include "link/link_port.hpp"
#include "link/listen_failure.hpp"
#include "link/port_holder.hpp"
#include "link/ws_broadcast_loop.hpp"
#include "link/ws_listener.hpp"
#include "log/log.hpp"
#include "notify/show_notification.hpp"
#include "platform/net/listen_options.hpp"
#include "platform/net/socket_error_text.hpp"
#include "text/translation.hpp"

namespace tallisk {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

std::string endpoint_text(const tcp::endpoint& endpoint) {
  return endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
}

// Until `stop`: empties the queue every cycle of the broadcast loop, dropping the texts as
// the broadcast loop drops them with no page, but without a warning for each.
void drop_queued_texts(message_queue& message_queue, std::stop_token stop) {
  std::mutex mutex;
  std::condition_variable_any never_notified;
  std::unique_lock lock(mutex);
  do {
    while (message_queue.try_take())
      log_line("a copied part code was dropped: this copy serves no page (it cannot listen)");
  } while (!never_notified.wait_for(lock, stop, std::chrono::milliseconds(100),
                                    [&stop] { return stop.stop_requested(); }));
}

}  // namespace

tcp::endpoint ws_link_endpoint() { return {asio::ip::address_v4::loopback(), ws_link_port}; }

asio::awaitable<void> ws_server_with_broadcast(const tcp::endpoint& endpoint,
                                               connection_set& connected_clients,
                                               message_queue& message_queue,
                                               const allowed_origins_setting& setting,
                                               const ws_limits& limits) {
  tcp::acceptor acceptor(co_await asio::this_coro::executor);
  boost::system::error_code error;
  acceptor.open(endpoint.protocol(), error);
  if (!error) {
    set_listen_options(acceptor);
    acceptor.bind(endpoint, error);
  }
  if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error) throw listen_error(error);

  if (!setting.problems.empty())
    show_notification(tr(settings_file_problem_title), tell_allowed_origins_problems(setting),
                      true);

  using namespace asio::experimental::awaitable_operators;
  co_await (accept_connections(acceptor, connected_clients, setting.allowed_origins, limits) &&
            ws_broadcast_loop(message_queue, connected_clients));
}

void run_ws_server(const tcp::endpoint& endpoint, connection_set& connected_clients,
                   message_queue& message_queue, const allowed_origins_setting& setting,
                   link_status& status, const ws_limits& limits, std::stop_token stop) {
  connected_clients.report_to(status);
  std::optional<listen_failure_notice> notice;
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
  } catch (const listen_error& e) {
    const listen_failure failure = classify_listen_error(e.code());
    const std::string words = socket_error_text(e.code());
    const std::string holder =
        failure == listen_failure::port_in_use ? describe_port_holder(endpoint) : "";
    notice = describe_listen_failure(failure, holder, words);
    status.set_not_listening(failure);
    log_line("the link server cannot listen on " + endpoint_text(endpoint) + ": " + words + ". " +
             describe_listen_failure(failure, holder, words, true).body);
  } catch (const std::exception& e) {
    log_line("the link server on " + endpoint_text(endpoint) + " stopped: " + e.what());
  }
  if (!notice) return;
  show_notification(notice->title, notice->body, true);
  drop_queued_texts(message_queue, stop);
}

}  // namespace tallisk
