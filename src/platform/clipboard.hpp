#pragma once

#include <memory>
#include <string>

namespace tallisk {

// A text read from the clipboard, never null. While the clipboard has not changed, reads
// hand out the same object again, so that a large text sitting on the clipboard costs
// neither a copy nor a comparison.
using shared_clipboard_text = std::shared_ptr<const std::u32string>;

// The clipboard's current text as Unicode code points; empty when the clipboard holds no
// text (an image, nothing at all, or content a password manager marked secret).
// Throws std::runtime_error when the clipboard cannot be read this time (another program
// holds it, its owner does not answer in time, no display). Called from the clipboard
// thread only.
shared_clipboard_text read_clipboard_text();

}  // namespace tallisk
