#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tallisk {

// Keeps the item registered with the desktop's StatusNotifierWatcher: at once if one runs,
// and again each time one starts (the first time, or after the panel restarted). Where
// none has taken the item for `wait` (since the start, or since the last one left), calls
// `no_watcher` once, from tell_if_no_watcher.
class watcher_registration {
 public:
  using clock = std::chrono::steady_clock;

  watcher_registration(sdbus::IConnection& bus, std::string item_service,
                       std::function<void()> no_watcher = {},
                       std::chrono::milliseconds wait = std::chrono::seconds(30));

  // When tell_if_no_watcher has something to do next; nothing while it has not.
  std::optional<clock::time_point> next_check() const;
  void tell_if_no_watcher(clock::time_point now);

 private:
  void register_item();
  void on_reply(const sdbus::Error* error);

  std::function<void()> no_watcher_;
  std::chrono::milliseconds wait_;
  // Since when no watcher has the item; nothing while one has it.
  std::optional<clock::time_point> without_watcher_since_ = clock::now();

  std::string item_service_;
  std::unique_ptr<sdbus::IProxy> watcher_;
  sdbus::Slot watcher_changes_;
  bool said_no_watcher_ = false;
};

}  // namespace tallisk
