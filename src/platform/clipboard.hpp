#pragma once

#include <string>

namespace tallisk {

// The clipboard's current text as Unicode code points; empty when the clipboard holds no
// text (an image, nothing at all, or content a password manager marked secret).
// Throws std::runtime_error when the clipboard cannot be read this time (another program
// holds it, its owner does not answer in time, no display). Called from the clipboard
// thread only.
std::u32string read_clipboard_text();

}  // namespace tallisk
