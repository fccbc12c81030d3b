#include "platform/clipboard/x11/clipboard_x11_connection.hpp"

#include <poll.h>
#include <xcb/xfixes.h>

#include <array>
#include <cerrno>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

namespace tallisk::x11 {
namespace {

std::string connect_failure_reason(int error) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return "DISPLAY is not set";
  std::string name = std::string("\"") + display + "\"";
  switch (error) {
    case XCB_CONN_CLOSED_PARSE_ERR: return "DISPLAY " + name + " is not a display name";
    case XCB_CONN_CLOSED_INVALID_SCREEN: return "display " + name + " has no such screen";
    default: return "cannot connect to display " + name;
  }
}

xcb_screen_t* screen_of(xcb_connection_t* connection, int screen_number) {
  auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (; screens.rem; --screen_number, xcb_screen_next(&screens))
    if (screen_number == 0) return screens.data;
  return nullptr;
}

}  // namespace

x_connection::x_connection() {
  int screen_number = 0;
  connection_.reset(xcb_connect(nullptr, &screen_number));
  if (int error = xcb_connection_has_error(get()))
    throw desktop_unavailable(connect_failure_reason(error));
  xcb_screen_t* screen = screen_of(get(), screen_number);
  if (!screen) throw desktop_unavailable(connect_failure_reason(XCB_CONN_CLOSED_INVALID_SCREEN));
  root_ = screen->root;

  const std::array<std::pair<std::string_view, xcb_atom_t*>, 6> wanted = {{
      {"CLIPBOARD", &atoms_.clipboard},
      {"TARGETS", &atoms_.targets},
      {"UTF8_STRING", &atoms_.utf8_string},
      {"INCR", &atoms_.incr},
      {password_manager_hint, &atoms_.password_manager_hint},
      {"TALLISK_CLIPBOARD", &atoms_.transfer_property},
  }};
  // All requests first, then the replies: one round trip instead of one per atom.
  std::array<xcb_intern_atom_cookie_t, wanted.size()> cookies{};
  for (std::size_t i = 0; i < wanted.size(); ++i)
    cookies[i] = xcb_intern_atom(get(), 0, static_cast<std::uint16_t>(wanted[i].first.size()),
                                 wanted[i].first.data());

  const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(get(), &xcb_xfixes_id);
  std::optional<xcb_xfixes_query_version_cookie_t> xfixes_version;
  // The extension refuses every request until the client has told it which version it speaks.
  if (xfixes && xfixes->present)
    xfixes_version =
        xcb_xfixes_query_version(get(), XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION);

  for (std::size_t i = 0; i < wanted.size(); ++i) {
    xcb_generic_error_t* error = nullptr;
    auto reply = checked(xcb_intern_atom_reply(get(), cookies[i], &error), error, "InternAtom");
    *wanted[i].second = reply->atom;
  }
  if (xfixes_version) {
    xcb_generic_error_t* error = nullptr;
    checked(xcb_xfixes_query_version_reply(get(), *xfixes_version, &error), error,
            "XFixesQueryVersion");
    xfixes_first_event_ = xfixes->first_event;
    watch_owner_changes();
  }
  // Property changes drive the INCR protocol for large content.
  window_ = create_window(XCB_EVENT_MASK_PROPERTY_CHANGE);
}

xcb_window_t x_connection::create_window(std::uint32_t event_mask) {
  const xcb_window_t window = xcb_generate_id(get());
  auto created =
      xcb_create_window_checked(get(), 0, window, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                                XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &event_mask);
  if (xcb_owned<xcb_generic_error_t> error{xcb_request_check(get(), created)})
    throw_request_failed(error.get(), "CreateWindow");
  return window;
}

void x_connection::watch_owner_changes() {
  watch_window_ = create_window(0);
  // Every way an owner can go: a new owner (or the same one taking the clipboard again
  // for a new copy), its window destroyed, its client gone.
  xcb_xfixes_select_selection_input(get(), watch_window_, atoms_.clipboard,
                                    XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                        XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                        XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
}

void x_connection::abandon_requests() {
  xcb_destroy_window(get(), window_);
  window_ = create_window(XCB_EVENT_MASK_PROPERTY_CHANGE);
}

xcb_window_t x_connection::clipboard_owner() {
  xcb_generic_error_t* error = nullptr;
  auto reply = checked(xcb_get_selection_owner_reply(
                           get(), xcb_get_selection_owner(get(), atoms_.clipboard), &error),
                       error, "GetSelectionOwner");
  // Whatever else is queued is left over from earlier transfers and no longer wanted.
  while (xcb_owned<xcb_generic_event_t> event{xcb_poll_for_queued_event(get())})
    absorb_owner_change(*event);
  return reply->owner;
}

void x_connection::take_arrived_events() {
  while (xcb_owned<xcb_generic_event_t> event{xcb_poll_for_event(get())})
    absorb_owner_change(*event);
  throw_if_broken();
}

xcb_owned<xcb_generic_event_t> x_connection::wait_for_event(deadline until) {
  xcb_flush(get());
  for (;;) {
    xcb_owned<xcb_generic_event_t> event{xcb_poll_for_event(get())};
    if (event) {
      if (absorb_owner_change(*event)) continue;
      if (event->response_type == 0) {
        auto* error = reinterpret_cast<const xcb_generic_error_t*>(event.get());
        throw std::runtime_error("the X server refused a clipboard request (error " +
                                 std::to_string(error->error_code) + ")");
      }
      return event;
    }
    throw_if_broken();
    auto left =
        std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return nullptr;
    pollfd readable{xcb_get_file_descriptor(get()), POLLIN, 0};
    if (::poll(&readable, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
      throw std::system_error(errno, std::generic_category(), "waiting for the X server");
  }
}

bool x_connection::absorb_owner_change(const xcb_generic_event_t& event) {
  if (!xfixes_first_event_ ||
      (event.response_type & 0x7f) != xfixes_first_event_ + XCB_XFIXES_SELECTION_NOTIFY)
    return false;
  owner_may_have_changed_ = true;
  return true;
}

void x_connection::throw_if_broken() const {
  if (xcb_connection_has_error(get()))
    throw desktop_unavailable("the connection to the X server broke");
}

void x_connection::throw_request_failed(const xcb_generic_error_t* error,
                                        const char* request) const {
  throw_if_broken();
  std::string text = std::string("the X server refused ") + request;
  if (error) text += " (error " + std::to_string(error->error_code) + ")";
  throw std::runtime_error(text);
}

}  // namespace tallisk::x11
