#include "link/ws_broadcast_loop.hpp"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "link/missing_browser_warning.hpp"
#include "link/ws_connection.hpp"
#include "log/log.hpp"
#include "notify/show_notification.hpp"

namespace tallisk {

namespace asio = boost::asio;

namespace {

constexpr auto cycle = std::chrono::milliseconds(100);

asio::awaitable<void> send_to_all(const connection_set& connected_clients, std::string text) {
  auto executor = co_await asio::this_coro::executor;
  auto shared_text = std::make_shared<const std::string>(std::move(text));
  // Taken once, here: a page that connects while these sends are under way gets only later
  // messages, and one that leaves is still kept alive by its own send.
  const auto pages = connected_clients.snapshot();
  std::vector<decltype(asio::co_spawn(executor, std::declval<asio::awaitable<void>>(),
                                      asio::deferred))>
      tasks;
  tasks.reserve(pages.size());
  for (const auto& connection : pages)
    tasks.push_back(asio::co_spawn(executor, connection->send(shared_text), asio::deferred));
  // A failed send only means that page has gone; its handler removes it.
  co_await asio::experimental::make_parallel_group(std::move(tasks))
      .async_wait(asio::experimental::wait_for_all(), asio::use_awaitable);
}

}  // namespace

asio::awaitable<void> ws_broadcast_loop(message_queue& message_queue,
                                        connection_set& connected_clients) {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  for (;;) {
    if (auto text = message_queue.try_take()) {
      // Never the code itself: what users copy stays out of the log.
      if (connected_clients.empty()) {
        log_line("a copied part code was dropped: no page is connected");
        show_notification(missing_browser_title, missing_browser_body, true);
      } else {
        const std::size_t pages = connected_clients.size();
        log_line("a copied part code went to " + std::to_string(pages) +
                 (pages == 1 ? " page" : " pages"));
        co_await send_to_all(connected_clients, std::move(*text));
      }
    }
    timer.expires_after(cycle);
    co_await timer.async_wait(asio::use_awaitable);
  }
}

}  // namespace tallisk
