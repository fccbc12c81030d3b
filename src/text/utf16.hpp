#pragma once

// UTF-16 (Windows' wide text, the clipboard's CF_UNICODETEXT) in and out of UTF-8 and code
// points. A surrogate without its partner, which UTF-16 lets through but no other form can
// carry, becomes one U+FFFD for each such unit; broken UTF-8 follows text/utf8.hpp.

#include <string>
#include <string_view>

namespace tallisk {

std::u32string code_points_from_utf16(std::u16string_view utf16);

std::string utf8_from_utf16(std::u16string_view utf16);

std::u16string utf16_from_utf8(std::string_view utf8);

}  // namespace tallisk
