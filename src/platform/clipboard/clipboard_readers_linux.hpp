#pragma once

// The two ways a Linux desktop's clipboard is read; read_clipboard_text (clipboard_linux.cpp)
// picks one at its first read. Each behaves as read_clipboard_text describes, both by the
// rules of gated_reader (reader/gated_reader.hpp).

#include <optional>
#include <string>

#include "platform/clipboard/clipboard.hpp"

namespace tallisk::x11 {

// The CLIPBOARD selection of the X server named by DISPLAY (also XWayland).
shared_clipboard_text read_clipboard_text();

}  // namespace tallisk::x11

namespace tallisk::wayland {

// Connects the calling thread to the compositor named by WAYLAND_DISPLAY. Nothing when the
// compositor lets this thread watch the clipboard through data-control; else the reason.
std::optional<std::string> watch_clipboard();

// The data-control manager the calling thread's connection watches through (such as
// "ext_data_control_manager_v1"); empty while it has none.
std::string watched_protocol();

// The seat's selection, seen through data-control on the connection watch_clipboard()
// made; a connection lost is made anew.
shared_clipboard_text read_clipboard_text();

}  // namespace tallisk::wayland
