#include "clipboard/part_code.hpp"

#include "clipboard/unicode_classes.hpp"
#include "text/utf8.hpp"

namespace tallisk {
namespace {

constexpr std::size_t part_code_min_length = 5;

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
         c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

bool is_part_code_character(char32_t c) {
  return c == U'-' || is_unicode_letter(c) || is_unicode_number(c);
}

bool is_continuation_byte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Where the last character of well-formed, non-empty `utf8` starts: a lead byte is at
// most three continuation bytes back.
std::size_t last_character_start(std::string_view utf8) {
  std::size_t start = utf8.size() - 1;
  for (int back = 0; back < 3 && start > 0 && is_continuation_byte(utf8[start]); ++back) --start;
  return start;
}

}  // namespace

std::string_view trim_clipboard_text(std::string_view utf8) {
  while (!utf8.empty()) {
    const auto [code_point, length] = decode_utf8_front(utf8);
    if (!is_white_space(code_point)) break;
    utf8.remove_prefix(length);
  }
  while (!utf8.empty()) {
    const std::size_t start = last_character_start(utf8);
    const auto [code_point, length] = decode_utf8_front(utf8.substr(start));
    // A broken tail (not expected here) is not white space: trimming ends at it.
    if (length != utf8.size() - start || !is_white_space(code_point)) break;
    utf8.remove_suffix(length);
  }
  return utf8;
}

bool is_part_code(std::string_view utf8) {
  // Every character takes at least one byte: fewer bytes than the minimum cannot do.
  if (utf8.size() < part_code_min_length) return false;
  std::size_t characters = 0;
  while (!utf8.empty()) {
    const auto [code_point, length] = decode_utf8_front(utf8);
    if (!is_part_code_character(code_point)) return false;
    utf8.remove_prefix(length);
    ++characters;
  }
  return characters >= part_code_min_length;
}

}  // namespace tallisk
