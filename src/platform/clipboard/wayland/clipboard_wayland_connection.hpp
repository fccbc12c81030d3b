#pragma once

// The clipboard thread's own connection to the Wayland compositor, watching the seat's
// selection through the data-control protocol that compositors offer clipboard managers.

#include <wayland-client.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clipboard/reader/clipboard_limits.hpp"
#include "platform/clipboard/reader/gated_reader.hpp"
#include "platform/clipboard/wayland/clipboard_wayland_protocol.hpp"
#include "platform/clipboard/wayland/wayland_objects.hpp"
#include "platform/posix/unique_fd.hpp"

namespace tallisk::wayland {

// Content another client offers as the selection, with the MIME types it listed.
class selection_offer : offer_events {
 public:
  selection_offer(wl_proxy* offer, const data_control_protocol& protocol);
  selection_offer(const selection_offer&) = delete;
  selection_offer& operator=(const selection_offer&) = delete;

  wl_proxy* get() const { return offer_.get(); }
  bool offers(std::string_view mime_type) const;

 private:
  void on_offer(const char* mime_type) override;

  protocol_object offer_;
  std::vector<std::string> mime_types_;
};

class data_control_connection : data_device_events {
 public:
  // Connects to the compositor named by WAYLAND_DISPLAY and starts watching the first
  // seat's selection, through ext-data-control where the compositor offers it, else through
  // wlroots' data-control. Throws desktop_unavailable, also when the compositor offers
  // neither or no seat, or does not answer by `until`.
  explicit data_control_connection(deadline until);
  data_control_connection(const data_control_connection&) = delete;
  data_control_connection& operator=(const data_control_connection&) = delete;
  ~data_control_connection();

  // Handles every event the compositor sent before this call: on return the selection is
  // the one the compositor knew of then. Throws desktop_unavailable when the connection
  // broke, std::runtime_error when the compositor does not answer by `until`.
  void catch_up(deadline until);

  // The name of the data-control manager watched through, such as
  // "ext_data_control_manager_v1".
  const char* protocol_name() const { return protocol_->manager_interface->name; }

  // The current selection, or null when nothing is selected.
  const selection_offer* selection() const { return selection_.get(); }

  // False only while no selection event arrived since the last forget_selection_changes().
  bool selection_may_have_changed() const { return selection_may_have_changed_; }
  void forget_selection_changes() { selection_may_have_changed_ = false; }

  // Asks the selection's owner for its content as `mime_type`; returns the non-blocking
  // read end of the pipe it writes into.
  unique_fd receive(const selection_offer& offer, const std::string& mime_type, deadline until);

 private:
  static void on_global(void* data, wl_registry*, uint32_t name, const char* interface,
                        uint32_t version);
  static void on_global_remove(void*, wl_registry*, uint32_t) {}
  void on_data_offer(wl_proxy* offer) override;
  void on_selection(wl_proxy* offer) override;
  void on_finished() override;
  void on_primary_selection(wl_proxy* offer) override;

  // Sends what is queued, waiting at most until `until` for room in the socket.
  void flush(deadline until);
  [[noreturn]] void throw_broken(const char* doing) const;

  wl_owned<wl_display> display_;
  wl_owned<wl_registry> registry_;
  wl_owned<wl_seat> seat_;
  // The registry's names of the data-control managers the compositor offers; 0: not offered.
  uint32_t ext_manager_name_ = 0;
  uint32_t wlr_manager_name_ = 0;
  const data_control_protocol* protocol_ = nullptr;
  protocol_object manager_;
  protocol_object device_;
  // Offers announced and not yet named by a selection event.
  std::vector<std::unique_ptr<selection_offer>> announced_;
  std::unique_ptr<selection_offer> selection_;
  bool selection_may_have_changed_ = true;
  bool device_finished_ = false;
};

}  // namespace tallisk::wayland
