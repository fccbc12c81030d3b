#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>

#include "link/listen_failure.hpp"

namespace tallisk {

// What the link is doing, told to whoever shows it (the tray's status line) on another
// thread: how many pages are connected, and whether this copy serves pages at all.
class link_status {
 public:
  struct state {
    std::size_t connected_pages = 0;
    // Why the server could not listen when it started: no page is served.
    listen_failure not_listening = listen_failure::none;
  };

  void set_connected_pages(std::size_t count);
  void set_not_listening(listen_failure failure);
  state now() const;

  // Called after every change, on the thread that made it, outside the lock. One watcher;
  // a later call replaces the earlier one.
  void on_change(std::function<void()> changed);

 private:
  void changed();

  mutable std::mutex mutex_;
  state state_;
  std::function<void()> on_change_;
};

// The status line for the tray's menu: "No page connected", "1 page connected",
// "3 pages connected", or why no page is served ("Not serving pages: port 8765 is in use").
std::string status_line(const link_status::state& state);

}  // namespace tallisk
