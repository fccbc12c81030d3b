#pragma once

// A minimal Wayland compositor of the test's own that offers a seat and ext-data-control, the
// clipboard protocol no compositor of Debian 12 offers. It shows nothing and takes no input:
// it only holds a selection (and a primary selection) whose content and behaviour the test
// chooses, as another program's copy would be, and counts what readers ask of it.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "support/helpers/temp_dir.hpp"
#include "support/peers/wayland_session.hpp"

namespace tallisk::test {

struct compositor_options {
  // Also offers wlroots' data-control manager, whose binding is refused with a protocol
  // error: a reader that prefers it over ext-data-control fails.
  bool also_offer_wlr_manager = false;
};

// Serves on a thread of its own until the object goes.
class ext_data_control_compositor {
 public:
  explicit ext_data_control_compositor(compositor_options options = {});
  ~ext_data_control_compositor();
  ext_data_control_compositor(const ext_data_control_compositor&) = delete;
  ext_data_control_compositor& operator=(const ext_data_control_compositor&) = delete;

  // The compositor's socket, as a full path: a WAYLAND_DISPLAY.
  const std::filesystem::path& socket() const { return socket_; }

  // Makes `selection` the seat's selection (or primary selection) and tells every data
  // device; returns once the events are sent. Content of a type in `silent` is never
  // written: the pipe is held open, as by an owner that is stuck.
  void set_selection(source_options selection);
  void set_primary_selection(source_options selection);

  // How many times a reader asked for the content of any offer, in any type.
  int receive_requests() const { return receive_requests_.load(); }

 private:
  struct server;
  // Runs `task` on the compositor's thread and waits for it.
  void run_on_server(std::function<void(server&)> task);

  temp_dir directory_;
  std::filesystem::path socket_;
  std::unique_ptr<server> server_;
  std::atomic<int> receive_requests_{0};
  std::thread thread_;
};

}  // namespace tallisk::test
