#pragma once

#include <memory>
#include <string>

namespace tallisk {

// A text read from the clipboard: well-formed UTF-8, never null. While the clipboard has not
// changed, reads hand out the same object again, so that a large text sitting on the
// clipboard costs neither a copy nor a comparison. Make it with share_clipboard_text
// (platform/clipboard/reader/clipboard_text_memory.hpp), which gives the memory of a large
// text back to the system once its last holder drops it.
using shared_clipboard_text = std::shared_ptr<const std::string>;

// The clipboard's current text; empty when the clipboard holds no text (an image, nothing at
// all, or content a password manager marked secret). Every implementation:
// - converts what the desktop gives (X11 UTF8_STRING or Latin-1 STRING, Windows UTF-16) to
//   UTF-8 once, here: broken sequences become U+FFFD by the rules of text/utf8.hpp;
// - returns the same object again while the desktop reports the clipboard unchanged;
// - throws std::runtime_error when the clipboard cannot be read this time (another program
//   holds it, its owner does not answer in time, no display). After an owner failed to
//   hand over its text, it is not asked again until the clipboard changes hands: later
//   reads throw at once without a request to it.
// The error text never contains clipboard content. Called from the clipboard thread only.
shared_clipboard_text read_clipboard_text();

}  // namespace tallisk
