#pragma once

#include <string_view>

namespace tallisk {

// The clipboard text without the white space at either end.
std::u32string_view trim_clipboard_text(std::u32string_view text);

// True when a trimmed text is at least five code points long and each is a letter, a
// number or a hyphen-minus.
bool is_part_code(std::u32string_view text);

}  // namespace tallisk
