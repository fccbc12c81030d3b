#include "platform/clipboard/wayland/clipboard_wayland_connection.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tallisk::wayland {
namespace {

using clock = std::chrono::steady_clock;

// Waits for the display's socket to become ready for `events`; false once `until` passed.
bool wait_for_socket(wl_display* display, short events, deadline until) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - clock::now());
    if (left.count() <= 0) return false;
    pollfd entry{wl_display_get_fd(display), events, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return true;  // the read that follows reports the fault
  }
}

[[noreturn]] void throw_no_answer() {
  throw std::runtime_error("the Wayland compositor did not answer in time");
}

}  // namespace

// ---- selection_offer

selection_offer::selection_offer(wl_proxy* offer, const data_control_protocol& protocol)
    : offer_(offer, {protocol.destroy_offer}) {
  protocol.listen_to_offer(offer, this);
}

bool selection_offer::offers(std::string_view mime_type) const {
  return std::find(mime_types_.begin(), mime_types_.end(), mime_type) != mime_types_.end();
}

void selection_offer::on_offer(const char* mime_type) { mime_types_.emplace_back(mime_type); }

// ---- data_control_connection

data_control_connection::data_control_connection(deadline until)
    : display_(wl_display_connect(nullptr)) {
  if (!display_)
    throw desktop_unavailable(std::string("cannot connect to the Wayland compositor: ") +
                              std::strerror(errno));
  registry_.reset(wl_display_get_registry(display_.get()));
  static constexpr wl_registry_listener registry_listener{.global = on_global,
                                                          .global_remove = on_global_remove};
  wl_registry_add_listener(registry_.get(), &registry_listener, this);
  // Every global is announced before the compositor answers; the choice waits for all.
  catch_up(until);
  uint32_t manager_name = ext_manager_name_;
  protocol_ = &ext_data_control;
  if (!manager_name) {
    manager_name = wlr_manager_name_;
    protocol_ = &wlr_data_control;
  }
  if (!manager_name)
    throw desktop_unavailable("the Wayland compositor offers no clipboard data-control");
  if (!seat_) throw desktop_unavailable("the Wayland compositor has no seat");

  // Version 1 of either is all Tallisk uses; binding no higher keeps wlroots' primary
  // selection events away (ext-data-control sends them from version 1 on: they are let go).
  manager_ = protocol_object(static_cast<wl_proxy*>(wl_registry_bind(
                                 registry_.get(), manager_name, protocol_->manager_interface, 1)),
                             {protocol_->destroy_manager});
  device_ = protocol_object(protocol_->get_data_device(manager_.get(), seat_.get()),
                            {protocol_->destroy_device});
  protocol_->listen_to_device(device_.get(), this);
  // The compositor answers a new device with the current selection.
  catch_up(until);
}

data_control_connection::~data_control_connection() = default;

void data_control_connection::on_global(void* data, wl_registry* registry, uint32_t name,
                                        const char* interface, uint32_t) {
  auto& self = *static_cast<data_control_connection*>(data);
  const std::string_view announced(interface);
  if (announced == ext_data_control.manager_interface->name) {
    self.ext_manager_name_ = name;
  } else if (announced == wlr_data_control.manager_interface->name) {
    self.wlr_manager_name_ = name;
  } else if (announced == wl_seat_interface.name && !self.seat_) {
    self.seat_.reset(
        static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1)));
  }
}

void data_control_connection::on_data_offer(wl_proxy* offer) {
  announced_.push_back(std::make_unique<selection_offer>(offer, *protocol_));
}

void data_control_connection::on_selection(wl_proxy* offer) {
  selection_.reset();
  auto named = std::find_if(announced_.begin(), announced_.end(),
                            [&](const auto& announced) { return announced->get() == offer; });
  if (named != announced_.end()) selection_ = std::move(*named);
  // Every offer comes just before the event that names it; one not named now never will be.
  announced_.clear();
  selection_may_have_changed_ = true;
}

void data_control_connection::on_finished() { device_finished_ = true; }

void data_control_connection::on_primary_selection(wl_proxy* offer) {
  // Tallisk reads the clipboard, not what is merely selected: the primary selection's offer
  // is let go.
  std::erase_if(announced_,
                [&](const auto& announced) { return offer && announced->get() == offer; });
}

void data_control_connection::throw_broken(const char* doing) const {
  const int error = wl_display_get_error(display_.get());
  throw desktop_unavailable(std::string("the connection to the Wayland compositor broke while ") +
                            doing + " (" + std::strerror(error ? error : errno) + ")");
}

void data_control_connection::flush(deadline until) {
  while (wl_display_flush(display_.get()) < 0) {
    if (errno != EAGAIN) throw_broken("sending");
    if (!wait_for_socket(display_.get(), POLLOUT, until)) throw_no_answer();
  }
}

void data_control_connection::catch_up(deadline until) {
  wl_display* display = display_.get();
  bool answered = false;
  static constexpr wl_callback_listener done_listener{
      .done = [](void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; }};
  wl_owned<wl_callback> sync(wl_display_sync(display));
  if (!sync) throw_broken("asking for the selection");
  wl_callback_add_listener(sync.get(), &done_listener, &answered);

  while (!answered) {
    if (wl_display_prepare_read(display) != 0) {
      // Events are already queued: handle those first.
      if (wl_display_dispatch_pending(display) < 0) throw_broken("handling events");
      continue;
    }
    try {
      flush(until);
    } catch (...) {
      wl_display_cancel_read(display);
      throw;
    }
    if (!wait_for_socket(display, POLLIN, until)) {
      wl_display_cancel_read(display);
      throw_no_answer();
    }
    if (wl_display_read_events(display) < 0) throw_broken("reading events");
    if (wl_display_dispatch_pending(display) < 0) throw_broken("handling events");
  }
  if (device_finished_)
    throw desktop_unavailable("the Wayland compositor ended the clipboard's data device");
}

unique_fd data_control_connection::receive(const selection_offer& offer,
                                           const std::string& mime_type, deadline until) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0)
    throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
  unique_fd read_end(ends[0]);
  unique_fd write_end(ends[1]);
  // Only our end waits without blocking: the owner's end stays as owners expect it.
  if (::fcntl(read_end.get(), F_SETFL, O_NONBLOCK) != 0)
    throw std::runtime_error(std::string("cannot set up a pipe: ") + std::strerror(errno));
  // The request takes a copy of the write end; ours is closed so that the pipe ends when
  // the owner closes its copy.
  protocol_->receive(offer.get(), mime_type.c_str(), write_end.get());
  write_end.reset();
  flush(until);
  return read_end;
}

}  // namespace tallisk::wayland
