#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <memory>
#include <string>

namespace tallisk {

// Keeps the item registered with the desktop's StatusNotifierWatcher: at once if one runs,
// and again each time one starts (the first time, or after the panel restarted).
class watcher_registration {
 public:
  watcher_registration(sdbus::IConnection& bus, std::string item_service);

 private:
  void register_item();
  void on_reply(const sdbus::Error* error);

  std::string item_service_;
  std::unique_ptr<sdbus::IProxy> watcher_;
  sdbus::Slot watcher_changes_;
  bool said_no_watcher_ = false;
};

}  // namespace tallisk
