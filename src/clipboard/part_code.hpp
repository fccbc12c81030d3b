#pragma once

#include <string_view>

namespace tallisk {

// Both work on well-formed UTF-8 (what read_clipboard_text hands out), decoding it as they
// go: a large text is never widened into a copy of 32-bit code points.

// The clipboard text without the white space at either end: a range of `utf8`.
std::string_view trim_clipboard_text(std::string_view utf8);

// True when a trimmed text is at least five code points long and each is a letter, a
// number or a hyphen-minus.
bool is_part_code(std::string_view utf8);

}  // namespace tallisk
