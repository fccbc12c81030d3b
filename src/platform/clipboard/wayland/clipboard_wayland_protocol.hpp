#pragma once

// The two data-control protocols compositors offer clipboard managers, behind one set of
// operations: ext-data-control, the standard one, and wlroots' older zwlr-data-control (Sway
// and other wlroots compositors), which it grew from. Their objects have the same requests
// and events; here each object is the wl_proxy it is, and the requests go through the code
// wayland-scanner generated for its own protocol, so the reader has one code path.

#include <wayland-client.h>

#include <memory>

namespace tallisk::wayland {

// What a seat's data device tells, in either protocol. Offers are null for "nothing".
class data_device_events {
 public:
  virtual void on_data_offer(wl_proxy* offer) = 0;
  virtual void on_selection(wl_proxy* offer) = 0;
  virtual void on_finished() = 0;
  virtual void on_primary_selection(wl_proxy* offer) = 0;

 protected:
  ~data_device_events() = default;
};

// What an offer tells: the MIME types its content comes in.
class offer_events {
 public:
  virtual void on_offer(const char* mime_type) = 0;

 protected:
  ~offer_events() = default;
};

struct data_control_protocol {
  // The manager's interface; its name is the name of the compositor's global.
  const wl_interface* manager_interface;
  wl_proxy* (*get_data_device)(wl_proxy* manager, wl_seat* seat);
  // Events go to `events`, which must outlive the object.
  void (*listen_to_device)(wl_proxy* device, data_device_events* events);
  void (*listen_to_offer)(wl_proxy* offer, offer_events* events);
  // Asks the offer's owner to write its content as `mime_type` into `fd`.
  void (*receive)(wl_proxy* offer, const char* mime_type, int fd);
  // Each sends the object's destroy request and frees its proxy.
  void (*destroy_manager)(wl_proxy* manager);
  void (*destroy_device)(wl_proxy* device);
  void (*destroy_offer)(wl_proxy* offer);
};

// Preferred wherever the compositor offers it.
extern const data_control_protocol ext_data_control;
// For compositors that offer only wlroots' protocol.
extern const data_control_protocol wlr_data_control;

// An object of a data-control protocol, destroyed through its protocol when it goes.
struct protocol_destroy {
  void (*destroy)(wl_proxy*) = nullptr;
  void operator()(wl_proxy* object) const { destroy(object); }
};
using protocol_object = std::unique_ptr<wl_proxy, protocol_destroy>;

}  // namespace tallisk::wayland
