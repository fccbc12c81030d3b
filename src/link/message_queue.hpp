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

 private:
  std::mutex mutex_;
  std::deque<std::string> texts_;
};

}  // namespace tallisk
