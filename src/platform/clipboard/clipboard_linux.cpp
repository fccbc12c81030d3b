// Which of the Linux readers reads the clipboard. In a Wayland session the X11 reader sees
// the compositor's XWayland bridge, and some bridges (wlroots ones such as Sway) hand a copy
// made in a native Wayland program to X11 programs only while one of them has the keyboard
// focus. Compositors that offer clipboard managers data-control (ext-data-control, or
// wlroots' older protocol) show every copy, so that is used where offered; elsewhere (X11,
// GNOME's Wayland sessions) X11 is read.

#include <cstdlib>
#include <string>
#include <utility>

#include "log/log.hpp"
#include "platform/clipboard/clipboard.hpp"
#include "platform/clipboard/clipboard_readers_linux.hpp"

namespace tallisk {
namespace {

// The reader picked, the log line that says which, for when it first reads, and why the
// compositor is not watched, if that is why: said even when no read works.
struct chosen_reader {
  shared_clipboard_text (*read)();
  std::string told;
  std::string wayland_not_watched{};
};

chosen_reader choose_reader() {
  const char* wayland_display = std::getenv("WAYLAND_DISPLAY");
  if (!wayland_display || !*wayland_display)
    return {x11::read_clipboard_text, "clipboard: read through X11"};
  if (auto reason = wayland::watch_clipboard())
    return {x11::read_clipboard_text,
            "clipboard: read through X11, as the Wayland compositor cannot be watched (" + *reason +
                ")",
            "clipboard: the Wayland compositor cannot be watched (" + *reason + ")"};
  return {wayland::read_clipboard_text,
          "clipboard: read through the Wayland compositor's data-control (" +
              wayland::watched_protocol() + ")"};
}

}  // namespace

shared_clipboard_text read_clipboard_text() {
  // Chosen once: a session does not change its kind while the program runs.
  thread_local chosen_reader reader = choose_reader();
  shared_clipboard_text text;
  try {
    text = reader.read();
  } catch (...) {
    if (!reader.wayland_not_watched.empty())
      log_line(std::exchange(reader.wayland_not_watched, {}));
    throw;
  }
  reader.wayland_not_watched.clear();
  // Said once the choice holds: a reader that cannot reach its desktop says that instead.
  if (!reader.told.empty()) log_line(std::exchange(reader.told, {}));
  return text;
}

}  // namespace tallisk
