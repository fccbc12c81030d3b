#pragma once

#include <windows.h>

#include <string>

namespace tallisk {

// The clipboard's text as CF_UNICODETEXT holds it, copied out between opening the clipboard
// and closing it, and the clipboard's sequence number at that moment: what
// read_clipboard_text converts once the clipboard is closed again. Empty for no text, a text
// marked for no monitoring, or one past clipboard_limits. Throws std::runtime_error when the
// clipboard cannot be opened or read.
struct clipboard_units {
  DWORD sequence = 0;
  std::u16string units;
};
clipboard_units copy_clipboard_units();

}  // namespace tallisk
