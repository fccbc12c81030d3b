#include "page_fleet.hpp"

#include <stdexcept>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket.hpp>

namespace tallisk::bench {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

struct page_fleet::page {
  explicit page(asio::io_context& io) : stream(io) {}
  websocket::stream<beast::tcp_stream> stream;
};

namespace {

// Keeps the pages' thread running while no page is open yet.
using work_guard = asio::executor_work_guard<asio::io_context::executor_type>;

}  // namespace

page_fleet::page_fleet(asio::ip::tcp::endpoint endpoint, std::string origin)
    : endpoint_(endpoint), origin_(std::move(origin)), thread_([this] {
        work_guard work(io_.get_executor());
        io_.run();
      }) {}

page_fleet::~page_fleet() {
  io_.stop();
  thread_.join();
}

std::size_t page_fleet::size() const {
  std::lock_guard lock(mutex_);
  return connected_;
}

void page_fleet::record(const std::string& text, wall_time at) {
  std::lock_guard lock(mutex_);
  arrivals_[text].push_back(at);
  changed_.notify_all();
}

void page_fleet::record_failure(std::string what) {
  std::lock_guard lock(mutex_);
  failures_.push_back(std::move(what));
  changed_.notify_all();
}

void page_fleet::connect(std::size_t count, std::chrono::milliseconds timeout) {
  std::size_t wanted;
  {
    std::lock_guard lock(mutex_);
    wanted = count > connected_ ? count - connected_ : 0;
  }
  for (std::size_t i = 0; i < wanted; ++i) {
    auto new_page = std::make_shared<page>(io_);
    pages_.push_back(new_page);
    asio::co_spawn(
        io_,
        [this, new_page]() -> asio::awaitable<void> {
          auto& stream = new_page->stream;
          try {
            co_await beast::get_lowest_layer(stream).async_connect(endpoint_, asio::use_awaitable);
            stream.set_option(websocket::stream_base::decorator(
                [this](websocket::request_type& request) { request.set("Origin", origin_); }));
            co_await stream.async_handshake("127.0.0.1:8765", "/", asio::use_awaitable);
          } catch (const std::exception& e) {
            record_failure(std::string("a page could not connect: ") + e.what());
            co_return;
          }
          {
            std::lock_guard lock(mutex_);
            ++connected_;
            changed_.notify_all();
          }
          beast::flat_buffer buffer;
          for (;;) {
            try {
              co_await stream.async_read(buffer, asio::use_awaitable);
            } catch (const std::exception& e) {
              record_failure(std::string("a page lost its connection: ") + e.what());
              co_return;
            }
            // Stamped before anything else: the time the message was whole at the page.
            const auto at = std::chrono::system_clock::now();
            record(beast::buffers_to_string(buffer.data()), at);
            buffer.clear();
          }
        },
        asio::detached);
  }

  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, timeout, [&] { return connected_ >= count || !failures_.empty(); }))
    throw std::runtime_error("only " + std::to_string(connected_) + " of " + std::to_string(count) +
                             " pages connected in time");
  if (!failures_.empty()) throw std::runtime_error(failures_.front());
}

std::vector<wall_time> page_fleet::wait_for(const std::string& text,
                                            std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  auto all_have_it = [&] { return arrivals_[text].size() >= connected_; };
  if (!changed_.wait_for(lock, timeout, [&] { return all_have_it() || !failures_.empty(); }))
    throw std::runtime_error(std::to_string(arrivals_[text].size()) + " of " +
                             std::to_string(connected_) + " pages received " + text + " in time");
  if (!failures_.empty()) throw std::runtime_error(failures_.front());
  auto times = std::move(arrivals_[text]);
  arrivals_.erase(text);
  return times;
}

}  // namespace tallisk::bench
