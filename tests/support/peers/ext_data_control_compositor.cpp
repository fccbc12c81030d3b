#include "support/peers/ext_data_control_compositor.hpp"

#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <wayland-server.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "ext-data-control-v1-server-protocol.h"
#include "platform/posix/unique_fd.hpp"
#include "wlr-data-control-unstable-v1-server-protocol.h"

namespace tallisk::test {
namespace {

using content = std::shared_ptr<const source_options>;

struct display_destroy {
  void operator()(wl_display* display) const {
    // Clients first: their objects' destroy callbacks still see the server.
    wl_display_destroy_clients(display);
    wl_display_destroy(display);
  }
};

// A listening socket at `path`, for the display to accept clients on.
unique_fd listening_socket(const std::filesystem::path& path) {
  unique_fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = path.string();
  if (!fd || name.size() >= sizeof address.sun_path)
    throw std::runtime_error("cannot make the test compositor's socket");
  std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd.get(), 16) != 0)
    throw std::runtime_error(std::string("cannot listen for Wayland clients: ") +
                             std::strerror(errno));
  return fd;
}

}  // namespace

struct ext_data_control_compositor::server {
  std::unique_ptr<wl_display, display_destroy> display{wl_display_create()};
  // Wakes the compositor's thread for the tasks the test hands it.
  unique_fd wake{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
  wl_event_source* wake_source = nullptr;
  std::mutex mutex;
  std::vector<std::function<void(server&)>> tasks;
  bool stopping = false;

  std::atomic<int>* receive_requests = nullptr;
  content selection;
  content primary_selection;
  std::vector<wl_resource*> devices;
  std::vector<unique_fd> held_open;

  // What one offer resource stands for: the content as it was when offered.
  struct offer_state {
    server* owner;
    content offered;
  };

  // Tells `device` of the selection (or primary selection): a new offer, its MIME types,
  // then the event naming it.
  void announce(wl_resource* device, const content& offered, bool primary) {
    wl_resource* offer = nullptr;
    if (offered) {
      offer =
          wl_resource_create(wl_resource_get_client(device), &ext_data_control_offer_v1_interface,
                             wl_resource_get_version(device), 0);
      if (!offer) {
        wl_client_post_no_memory(wl_resource_get_client(device));
        return;
      }
      wl_resource_set_implementation(
          offer, &offer_implementation, new offer_state{this, offered}, [](wl_resource* resource) {
            delete static_cast<offer_state*>(wl_resource_get_user_data(resource));
          });
      ext_data_control_device_v1_send_data_offer(device, offer);
      for (const auto& [type, bytes] : offered->offers)
        ext_data_control_offer_v1_send_offer(offer, type.c_str());
    }
    if (primary)
      ext_data_control_device_v1_send_primary_selection(device, offer);
    else
      ext_data_control_device_v1_send_selection(device, offer);
  }

  void receive(offer_state& state, const char* mime_type, unique_fd pipe) {
    ++*receive_requests;
    answer_transfer(*state.offered, mime_type, std::move(pipe), held_open);
  }

  static server& of(wl_resource* resource) {
    return *static_cast<server*>(wl_resource_get_user_data(resource));
  }

  static void refuse(wl_client* client, const char* what) {
    wl_client_post_implementation_error(client, "the test compositor does not %s", what);
  }

  static constexpr struct ext_data_control_offer_v1_interface offer_implementation {
    .receive =
        [](wl_client*, wl_resource* resource, const char* mime_type, int32_t fd) {
          auto& state = *static_cast<offer_state*>(wl_resource_get_user_data(resource));
          state.owner->receive(state, mime_type, unique_fd(fd));
        },
    .destroy = [](wl_client*, wl_resource* resource) { wl_resource_destroy(resource); },
  };

  static constexpr struct ext_data_control_device_v1_interface device_implementation {
    .set_selection = [](wl_client* client, wl_resource*,
                        wl_resource*) { refuse(client, "take selections from clients"); },
    .destroy = [](wl_client*, wl_resource* resource) { wl_resource_destroy(resource); },
    .set_primary_selection = [](wl_client* client, wl_resource*, wl_resource*) {
      refuse(client, "take selections from clients");
    },
  };

  static constexpr struct ext_data_control_manager_v1_interface manager_implementation {
    .create_data_source = [](wl_client* client, wl_resource*,
                             uint32_t) { refuse(client, "make data sources"); },
    .get_data_device =
        [](wl_client* client, wl_resource* manager, uint32_t id, wl_resource*) {
          server& self = of(manager);
          wl_resource* device = wl_resource_create(client, &ext_data_control_device_v1_interface,
                                                   wl_resource_get_version(manager), id);
          if (!device) {
            wl_client_post_no_memory(client);
            return;
          }
          wl_resource_set_implementation(
              device, &device_implementation, &self,
              [](wl_resource* resource) { std::erase(of(resource).devices, resource); });
          self.devices.push_back(device);
          // A new device learns the current selection at once, as from a compositor.
          self.announce(device, self.selection, false);
          self.announce(device, self.primary_selection, true);
        },
    .destroy = [](wl_client*, wl_resource* resource) { wl_resource_destroy(resource); },
  };

  static constexpr struct wl_seat_interface seat_implementation {
    .get_pointer = [](wl_client* client, wl_resource*, uint32_t) { refuse(client, "point"); },
    .get_keyboard = [](wl_client* client, wl_resource*,
                       uint32_t) { refuse(client, "have a keyboard"); },
    .get_touch = [](wl_client* client, wl_resource*, uint32_t) { refuse(client, "touch"); },
    .release = [](wl_client*, wl_resource* resource) { wl_resource_destroy(resource); },
  };

  static void bind_seat(wl_client* client, void* data, uint32_t version, uint32_t id) {
    wl_resource* seat =
        wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
    if (!seat) {
      wl_client_post_no_memory(client);
      return;
    }
    wl_resource_set_implementation(seat, &seat_implementation, data, nullptr);
    wl_seat_send_capabilities(seat, 0);
  }

  static void bind_manager(wl_client* client, void* data, uint32_t version, uint32_t id) {
    wl_resource* manager = wl_resource_create(client, &ext_data_control_manager_v1_interface,
                                              static_cast<int>(version), id);
    if (!manager) {
      wl_client_post_no_memory(client);
      return;
    }
    wl_resource_set_implementation(manager, &manager_implementation, data, nullptr);
  }

  static void bind_wlr_manager(wl_client* client, void*, uint32_t, uint32_t) {
    refuse(client, "serve wlroots' data-control, as ext-data-control is offered");
  }
};

ext_data_control_compositor::ext_data_control_compositor(compositor_options options)
    : socket_(directory_.path() / "wayland-test"), server_(std::make_unique<server>()) {
  // A reader that gives up closes its pipe; writing on must not end the test.
  ::signal(SIGPIPE, SIG_IGN);
  server& s = *server_;
  s.receive_requests = &receive_requests_;
  if (!s.display || !s.wake) throw std::runtime_error("cannot make the test compositor");
  wl_display* display = s.display.get();
  unique_fd listening = listening_socket(socket_);
  if (wl_display_add_socket_fd(display, listening.get()) != 0)
    throw std::runtime_error("the test compositor cannot serve its socket");
  (void)listening.release();  // the display owns it now
  if (!wl_global_create(display, &wl_seat_interface, 1, &s, server::bind_seat) ||
      !wl_global_create(display, &ext_data_control_manager_v1_interface, 1, &s,
                        server::bind_manager) ||
      (options.also_offer_wlr_manager &&
       !wl_global_create(display, &zwlr_data_control_manager_v1_interface, 2, &s,
                         server::bind_wlr_manager)))
    throw std::runtime_error("the test compositor cannot offer its globals");

  s.wake_source = wl_event_loop_add_fd(
      wl_display_get_event_loop(display), s.wake.get(), WL_EVENT_READABLE,
      [](int fd, uint32_t, void* data) {
        auto& self = *static_cast<server*>(data);
        uint64_t count;
        (void)!::read(fd, &count, sizeof count);
        std::vector<std::function<void(server&)>> tasks;
        {
          const std::lock_guard lock(self.mutex);
          tasks.swap(self.tasks);
        }
        for (auto& task : tasks) task(self);
        return 0;
      },
      &s);
  if (!s.wake_source) throw std::runtime_error("the test compositor cannot wait for tasks");

  thread_ = std::thread([&s] {
    wl_event_loop* loop = wl_display_get_event_loop(s.display.get());
    while (!s.stopping) {
      wl_display_flush_clients(s.display.get());
      wl_event_loop_dispatch(loop, -1);
    }
  });
}

ext_data_control_compositor::~ext_data_control_compositor() {
  run_on_server([](server& s) { s.stopping = true; });
  thread_.join();
  wl_event_source_remove(server_->wake_source);
  // The display before the rest of the server: its clients' objects go with it, and their
  // destroy callbacks still use the server.
  server_->display.reset();
}

void ext_data_control_compositor::run_on_server(std::function<void(server&)> task) {
  std::promise<void> done;
  {
    const std::lock_guard lock(server_->mutex);
    server_->tasks.push_back([&](server& s) {
      task(s);
      wl_display_flush_clients(s.display.get());
      done.set_value();
    });
  }
  const uint64_t one = 1;
  (void)!::write(server_->wake.get(), &one, sizeof one);
  done.get_future().wait();
}

void ext_data_control_compositor::set_selection(source_options selection) {
  run_on_server(
      [offered = std::make_shared<const source_options>(std::move(selection))](server& s) {
        s.selection = offered;
        for (wl_resource* device : s.devices) s.announce(device, offered, false);
      });
}

void ext_data_control_compositor::set_primary_selection(source_options selection) {
  run_on_server(
      [offered = std::make_shared<const source_options>(std::move(selection))](server& s) {
        s.primary_selection = offered;
        for (wl_resource* device : s.devices) s.announce(device, offered, true);
      });
}

}  // namespace tallisk::test
