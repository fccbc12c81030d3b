#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tallisk::test {

// What the clipboard gives at one read: a text, or (nothing) a failed read. The text is
// written in code points and handed out as UTF-8, as the real operation does.
using clipboard_read = std::optional<std::u32string>;

// The test double of read_clipboard_text (target tallisk_scripted_clipboard).
// The reads that read_clipboard_text gives next, in order; past the end it fails.
void script_clipboard(std::vector<clipboard_read> reads);

}  // namespace tallisk::test
