#include "platform/clipboard/wayland/clipboard_wayland_protocol.hpp"

#include "ext-data-control-v1-client-protocol.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace tallisk::wayland {
namespace {

template <typename T>
wl_proxy* as_proxy(T* object) {
  return reinterpret_cast<wl_proxy*>(object);
}

template <typename T>
T* as(wl_proxy* object) {
  return reinterpret_cast<T*>(object);
}

// The generated names of one protocol, whose objects are PREFIX_manager_v1 and so on. A
// macro, as the two protocols differ in nothing but this prefix.
#define TALLISK_DATA_CONTROL_NAMES(prefix)                                                   \
  struct prefix##_names {                                                                    \
    using manager = prefix##_manager_v1;                                                     \
    using device = prefix##_device_v1;                                                       \
    using offer = prefix##_offer_v1;                                                         \
    using device_listener = prefix##_device_v1_listener;                                     \
    using offer_listener = prefix##_offer_v1_listener;                                       \
    static constexpr const wl_interface* manager_interface = &prefix##_manager_v1_interface; \
    static constexpr auto get_data_device = prefix##_manager_v1_get_data_device;             \
    static constexpr auto add_device_listener = prefix##_device_v1_add_listener;             \
    static constexpr auto add_offer_listener = prefix##_offer_v1_add_listener;               \
    static constexpr auto receive = prefix##_offer_v1_receive;                               \
    static constexpr auto destroy_manager = prefix##_manager_v1_destroy;                     \
    static constexpr auto destroy_device = prefix##_device_v1_destroy;                       \
    static constexpr auto destroy_offer = prefix##_offer_v1_destroy;                         \
  };

TALLISK_DATA_CONTROL_NAMES(ext_data_control)
TALLISK_DATA_CONTROL_NAMES(zwlr_data_control)
#undef TALLISK_DATA_CONTROL_NAMES

// The operations over one protocol's generated code.
template <typename P>
struct adapter {
  using device = typename P::device;
  using offer = typename P::offer;

  static constexpr typename P::device_listener device_listener{
      .data_offer =
          [](void* data, device*, offer* announced) {
            static_cast<data_device_events*>(data)->on_data_offer(as_proxy(announced));
          },
      .selection =
          [](void* data, device*, offer* selected) {
            static_cast<data_device_events*>(data)->on_selection(as_proxy(selected));
          },
      .finished = [](void* data,
                     device*) { static_cast<data_device_events*>(data)->on_finished(); },
      .primary_selection =
          [](void* data, device*, offer* selected) {
            static_cast<data_device_events*>(data)->on_primary_selection(as_proxy(selected));
          },
  };

  static constexpr typename P::offer_listener offer_listener{
      .offer = [](void* data, offer*, const char* mime_type) {
        static_cast<offer_events*>(data)->on_offer(mime_type);
      }};

  static constexpr data_control_protocol protocol{
      .manager_interface = P::manager_interface,
      .get_data_device =
          [](wl_proxy* manager, wl_seat* seat) {
            return as_proxy(P::get_data_device(as<typename P::manager>(manager), seat));
          },
      .listen_to_device =
          [](wl_proxy* object, data_device_events* events) {
            P::add_device_listener(as<device>(object), &device_listener, events);
          },
      .listen_to_offer =
          [](wl_proxy* object, offer_events* events) {
            P::add_offer_listener(as<offer>(object), &offer_listener, events);
          },
      .receive = [](wl_proxy* object, const char* mime_type,
                    int fd) { P::receive(as<offer>(object), mime_type, fd); },
      .destroy_manager =
          [](wl_proxy* object) { P::destroy_manager(as<typename P::manager>(object)); },
      .destroy_device = [](wl_proxy* object) { P::destroy_device(as<device>(object)); },
      .destroy_offer = [](wl_proxy* object) { P::destroy_offer(as<offer>(object)); },
  };
};

}  // namespace

const data_control_protocol ext_data_control = adapter<ext_data_control_names>::protocol;
const data_control_protocol wlr_data_control = adapter<zwlr_data_control_names>::protocol;

}  // namespace tallisk::wayland
