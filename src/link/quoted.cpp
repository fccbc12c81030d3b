#include "link/quoted.hpp"

#include <cstdio>

#include "text/utf8.hpp"

namespace tallisk {
namespace {

std::string hex(unsigned value, const char* format) {
  char text[16] = "";
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

std::string quoted(std::string_view text) {
  constexpr std::size_t shown = 60;
  constexpr std::string_view encoded_replacement = "\xEF\xBF\xBD";
  std::string result = "'";
  std::size_t characters = 0;
  while (!text.empty() && characters < shown) {
    const utf8_front front = decode_utf8_front(text);
    const std::string_view taken = text.substr(0, front.length);
    text.remove_prefix(front.length);
    ++characters;
    const char32_t c = front.code_point;
    if (c == replacement_character && taken != encoded_replacement) {
      for (const char byte : taken) result += hex(static_cast<unsigned char>(byte), "\\x%02x");
    } else if (c == U'\\') {
      result += "\\\\";
    } else if (c >= 0x20 && c < 0x7f) {
      result += static_cast<char>(c);
    } else {
      result += hex(static_cast<unsigned>(c), "\\u{%x}");
    }
  }
  if (!text.empty()) result += "...";
  return result + "'";
}

}  // namespace tallisk
