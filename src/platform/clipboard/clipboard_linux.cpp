// Which of the Linux readers reads the clipboard. In a Wayland session the X11 reader sees
// the compositor's XWayland bridge, and some bridges (wlroots ones such as Sway) hand a copy
// made in a native Wayland program to X11 programs only while one of them has the keyboard
// focus. Compositors that offer clipboard managers data-control (ext-data-control, or
// wlroots' older protocol) show every copy, so that is used where offered; elsewhere (X11,
// GNOME's Wayland sessions) X11 is read.

#include <cstdlib>
#include <string>

#include "log/log.hpp"
#include "platform/clipboard/clipboard.hpp"
#include "platform/clipboard/clipboard_readers_linux.hpp"

namespace tallisk {
namespace {

using clipboard_reader = shared_clipboard_text (*)();

clipboard_reader choose_reader() {
  const char* wayland_display = std::getenv("WAYLAND_DISPLAY");
  if (!wayland_display || !*wayland_display) {
    log_line("clipboard: read through X11");
    return x11::read_clipboard_text;
  }
  if (auto reason = wayland::watch_clipboard()) {
    log_line("clipboard: read through X11, as the Wayland compositor cannot be watched (" +
             *reason + ")");
    return x11::read_clipboard_text;
  }
  log_line("clipboard: read through the Wayland compositor's data-control (" +
           wayland::watched_protocol() + ")");
  return wayland::read_clipboard_text;
}

}  // namespace

shared_clipboard_text read_clipboard_text() {
  // Chosen once: a session does not change its kind while the program runs.
  thread_local const clipboard_reader reader = choose_reader();
  return reader();
}

}  // namespace tallisk
