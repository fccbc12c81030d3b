#include "clipboard/part_code.hpp"

#include <algorithm>

#include "clipboard/unicode_classes.hpp"

namespace tallisk {
namespace {

constexpr std::size_t part_code_min_length = 5;

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
         c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_part_code_character(char32_t c) {
  return c == U'-' || is_unicode_letter(c) || is_unicode_number(c);
}

}  // namespace

std::u32string_view trim_clipboard_text(std::u32string_view text) {
  auto first = std::find_if_not(text.begin(), text.end(), is_white_space);
  auto last = std::find_if_not(text.rbegin(), std::make_reverse_iterator(first), is_white_space);
  return {first, last.base()};
}

bool is_part_code(std::u32string_view text) {
  return text.size() >= part_code_min_length &&
         std::all_of(text.begin(), text.end(), is_part_code_character);
}

}  // namespace tallisk
