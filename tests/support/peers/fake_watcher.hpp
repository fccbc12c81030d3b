#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tallisk::test {

// Stands in for a panel's org.kde.StatusNotifierWatcher on a given bus and remembers who
// registered. Serves on a thread of its own.
class fake_watcher {
 public:
  // A watcher that does not answer keeps the calls without ever replying to them.
  explicit fake_watcher(const std::string& bus_address, bool answers = true);
  ~fake_watcher();
  fake_watcher(const fake_watcher&) = delete;
  fake_watcher& operator=(const fake_watcher&) = delete;

  struct registration {
    std::string service;
    std::string sender;
  };

  // The first registration, once one came within `timeout`.
  std::optional<registration> wait_for_registration(
      std::chrono::milliseconds timeout = std::chrono::seconds(10));

 private:
  std::unique_ptr<sdbus::IConnection> connection_;
  std::unique_ptr<sdbus::IObject> object_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<registration> registrations_;
  std::vector<sdbus::Result<>> unanswered_;
};

}  // namespace tallisk::test
