#include "text/utf16.hpp"

#include <cstddef>

#include "text/utf8.hpp"

namespace tallisk {
namespace {

bool is_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

struct utf16_front {
  char32_t code_point;
  std::size_t length;
};

utf16_front decode_utf16_front(std::u16string_view utf16) {
  const char32_t unit = utf16[0];
  if (is_high_surrogate(unit) && utf16.size() > 1 && is_low_surrogate(utf16[1]))
    return {0x10000 + ((unit - 0xD800) << 10) + (utf16[1] - 0xDC00u), 2};
  if (is_high_surrogate(unit) || is_low_surrogate(unit)) return {replacement_character, 1};
  return {unit, 1};
}

void append_utf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  }
}

}  // namespace

std::u32string code_points_from_utf16(std::u16string_view utf16) {
  std::u32string code_points;
  code_points.reserve(utf16.size());
  while (!utf16.empty()) {
    const auto [code_point, length] = decode_utf16_front(utf16);
    code_points.push_back(code_point);
    utf16.remove_prefix(length);
  }
  return code_points;
}

std::string utf8_from_utf16(std::u16string_view utf16) {
  std::string utf8;
  utf8.reserve(utf16.size());
  while (!utf16.empty()) {
    const auto [code_point, length] = decode_utf16_front(utf16);
    append_utf8(utf8, code_point);
    utf16.remove_prefix(length);
  }
  return utf8;
}

std::u16string utf16_from_utf8(std::string_view utf8) {
  std::u16string utf16;
  utf16.reserve(utf8.size());
  while (!utf8.empty()) {
    // The decoder hands out only Unicode scalar values, so no surrogate can slip through.
    const auto [code_point, length] = decode_utf8_front(utf8);
    append_utf16(utf16, code_point);
    utf8.remove_prefix(length);
  }
  return utf16;
}

}  // namespace tallisk
