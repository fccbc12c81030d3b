#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace tallisk {

// Outbound message texts on their way from the clipboard thread to the server thread.
// Unbounded: a put never waits; a take never waits either and finds nothing when empty.
class message_queue {
 public:
  void put(std::string text);
  std::optional<std::string> try_take();
  // How many texts wait now (already stale when read: for tests and the log).
  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::deque<std::string> texts_;
};

}  // namespace tallisk
