#include "clipboard_copier.hpp"

#include <poll.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace tallisk::bench {

using namespace std::chrono_literals;

namespace {

template <typename T>
using xcb_reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t intern(xcb_connection_t* connection, const char* name) {
  xcb_reply<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(
          connection,
          xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
          nullptr),
      &std::free);
  if (!reply) throw std::runtime_error(std::string("cannot intern the atom ") + name);
  return reply->atom;
}

}  // namespace

clipboard_copier::clipboard_copier(const std::string& display)
    : display_(display), connection_(xcb_connect(display.c_str(), nullptr), &xcb_disconnect) {
  xcb_connection_t* connection = connection_.get();
  if (xcb_connection_has_error(connection))
    throw std::runtime_error("cannot connect to the X display " + display);
  const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
  if (!xfixes || !xfixes->present) throw std::runtime_error("the X server has no XFixes extension");
  xfixes_first_event_ = xfixes->first_event;
  std::free(xcb_xfixes_query_version_reply(
      connection,
      xcb_xfixes_query_version(connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
      nullptr));

  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  const xcb_window_t window = xcb_generate_id(connection);
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
  xcb_xfixes_select_selection_input(connection, window, intern(connection, "CLIPBOARD"),
                                    XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
  xcb_flush(connection);
}

// The xclip processes go before the connection: members are destroyed in reverse order.
clipboard_copier::~clipboard_copier() = default;

wall_time clipboard_copier::copy(const std::string& text) {
  // xclip reads the text from a file: the harness's own pipes could not hand it 10 MB
  // without a thread to feed them.
  const auto file = dir_.path() / ("copy-" + std::to_string(copies_++ % 4));
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;

  tallisk::test::child_options options;
  options.environment = {"DISPLAY=" + display_};
  options.stdout_file = "/dev/null";
  options.stderr_file = "/dev/null";
  owners_.push_back(std::make_unique<tallisk::test::child_process>(
      std::vector<std::string>{"xclip", "-selection", "clipboard", "-quiet", file.string()},
      options));
  if (owners_.size() > 3) owners_.pop_front();
  return wait_for_owner_change(5s);
}

wall_time clipboard_copier::wait_for_owner_change(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_.get())) {
      const auto at = std::chrono::system_clock::now();
      const bool owner_changed =
          (event->response_type & 0x7f) == xfixes_first_event_ + XCB_XFIXES_SELECTION_NOTIFY;
      std::free(event);
      if (owner_changed) return at;
    }
    if (xcb_connection_has_error(connection_.get()))
      throw std::runtime_error("the X connection of the clipboard copier broke");
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left <= 0ms) throw std::runtime_error("xclip did not take the clipboard in time");
    pollfd readable{xcb_get_file_descriptor(connection_.get()), POLLIN, 0};
    ::poll(&readable, 1, static_cast<int>(left.count()));
  }
}

}  // namespace tallisk::bench
