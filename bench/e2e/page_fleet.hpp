#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

namespace tallisk::bench {

using wall_time = std::chrono::system_clock::time_point;

// Browser pages stand-ins: WebSocket clients that connect to the program from an allowed
// origin and stamp the wall-clock time at which each text message reaches them. They run
// on one thread of their own; 1,000 of them cost the harness about 1,000 descriptors.
class page_fleet {
 public:
  page_fleet(boost::asio::ip::tcp::endpoint endpoint, std::string origin);
  // Closes every page's connection without a closing handshake, like a browser tab killed.
  ~page_fleet();
  page_fleet(const page_fleet&) = delete;
  page_fleet& operator=(const page_fleet&) = delete;

  // Opens pages until `count` are connected in all. Throws when one cannot connect or
  // they are not all connected within `timeout`.
  void connect(std::size_t count, std::chrono::milliseconds timeout);

  std::size_t size() const;

  // The arrival time of `text` at every page, once all have it. Throws when some page has
  // not received it within `timeout`, or a page was lost.
  std::vector<wall_time> wait_for(const std::string& text, std::chrono::milliseconds timeout);

 private:
  struct page;
  void record(const std::string& text, wall_time at);
  void record_failure(std::string what);

  boost::asio::ip::tcp::endpoint endpoint_;
  std::string origin_;
  boost::asio::io_context io_;
  std::vector<std::shared_ptr<page>> pages_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t connected_ = 0;
  std::vector<std::string> failures_;
  std::map<std::string, std::vector<wall_time>> arrivals_;

  std::thread thread_;  // last: it starts once everything it uses exists
};

}  // namespace tallisk::bench
