#pragma once

// Wayland client objects owned by one object each and destroyed when it goes.

#include <wayland-client.h>

#include <memory>

#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace tallisk::wayland {

struct wl_destroy {
  void operator()(wl_display* display) const { wl_display_disconnect(display); }
  void operator()(wl_registry* registry) const { wl_registry_destroy(registry); }
  void operator()(wl_seat* seat) const { wl_seat_destroy(seat); }
  void operator()(wl_callback* callback) const { wl_callback_destroy(callback); }
  void operator()(zwlr_data_control_manager_v1* manager) const {
    zwlr_data_control_manager_v1_destroy(manager);
  }
  void operator()(zwlr_data_control_device_v1* device) const {
    zwlr_data_control_device_v1_destroy(device);
  }
  void operator()(zwlr_data_control_offer_v1* offer) const {
    zwlr_data_control_offer_v1_destroy(offer);
  }
  void operator()(zwlr_data_control_source_v1* source) const {
    zwlr_data_control_source_v1_destroy(source);
  }
};

template <typename T>
using wl_owned = std::unique_ptr<T, wl_destroy>;

}  // namespace tallisk::wayland
