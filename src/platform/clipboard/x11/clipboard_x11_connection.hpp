#pragma once

// The clipboard thread's own connection to the X server.

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/clipboard/reader/clipboard_limits.hpp"
#include "platform/clipboard/reader/gated_reader.hpp"

namespace tallisk::x11 {

struct free_deleter {
  void operator()(void* pointer) const { std::free(pointer); }
};
// xcb hands out replies and events in malloc'd memory that the caller frees.
template <typename T>
using xcb_owned = std::unique_ptr<T, free_deleter>;

struct clipboard_atoms {
  xcb_atom_t clipboard = XCB_NONE;
  xcb_atom_t targets = XCB_NONE;
  xcb_atom_t utf8_string = XCB_NONE;
  xcb_atom_t string = XCB_ATOM_STRING;
  xcb_atom_t incr = XCB_NONE;
  xcb_atom_t password_manager_hint = XCB_NONE;
  // The property of our window into which owners put what we ask for.
  xcb_atom_t transfer_property = XCB_NONE;
};

// A connection with an unmapped InputOnly window that receives clipboard content, and,
// where the server has the XFixes extension, a second one that receives notices of every
// change of CLIPBOARD's owner. The second lives as long as the connection, so that no notice
// is lost when the first is replaced.
class x_connection {
 public:
  // Connects to the display named by DISPLAY. Throws desktop_unavailable.
  x_connection();
  x_connection(const x_connection&) = delete;
  x_connection& operator=(const x_connection&) = delete;

  xcb_connection_t* get() const { return connection_.get(); }
  xcb_window_t window() const { return window_; }
  const clipboard_atoms& atoms() const { return atoms_; }

  // The window that owns CLIPBOARD now, or XCB_NONE. The server sends its answer after
  // every owner-change notice it produced before, so these have all been seen on return.
  xcb_window_t clipboard_owner();

  // Notes the owner-change notices that have already arrived, without a request to the
  // server, and drops what else is left over from earlier transfers. Throws
  // desktop_unavailable when the connection broke.
  void take_arrived_events();

  // Whether the server reports changes of owner (it has XFixes).
  bool watches_owner_changes() const { return xfixes_first_event_ != 0; }

  // False only while the server has reported no change of CLIPBOARD's owner since the
  // last forget_owner_changes(). Always true without XFixes.
  bool owner_may_have_changed() const { return owner_may_have_changed_; }
  void forget_owner_changes() { owner_may_have_changed_ = !xfixes_first_event_; }

  // Replaces the window that receives content, so that whatever an owner still sends for a
  // request given up goes to a window that is gone, not into the answer to a later request.
  void abandon_requests();

  // The next event other than an owner-change notice, or nothing once `until` has passed.
  // Throws desktop_unavailable when the connection broke and std::runtime_error when the
  // server reports an error.
  xcb_owned<xcb_generic_event_t> wait_for_event(deadline until);

  // Takes ownership of a reply. An absent reply is thrown as desktop_unavailable when the
  // connection broke, else as std::runtime_error naming `request`.
  template <typename Reply>
  xcb_owned<Reply> checked(Reply* reply, xcb_generic_error_t* error, const char* request) const {
    xcb_owned<xcb_generic_error_t> owned_error(error);
    if (!reply) throw_request_failed(owned_error.get(), request);
    return xcb_owned<Reply>(reply);
  }

 private:
  struct disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
  };

  xcb_window_t create_window(std::uint32_t event_mask);
  void watch_owner_changes();
  [[noreturn]] void throw_request_failed(const xcb_generic_error_t* error,
                                         const char* request) const;
  void throw_if_broken() const;
  // Notes an owner-change notice; returns whether `event` was one.
  bool absorb_owner_change(const xcb_generic_event_t& event);

  std::unique_ptr<xcb_connection_t, disconnect> connection_;
  xcb_window_t root_ = XCB_NONE;
  xcb_window_t window_ = XCB_NONE;
  xcb_window_t watch_window_ = XCB_NONE;
  clipboard_atoms atoms_;
  // 0 when the server lacks XFixes.
  std::uint8_t xfixes_first_event_ = 0;
  bool owner_may_have_changed_ = true;
};

}  // namespace tallisk::x11
