#include "platform/toast_dbus_text.hpp"

#include <vector>

namespace tallisk {
namespace {

constexpr char32_t replacement_character = U'\uFFFD';
constexpr char32_t ellipsis = U'\u2026';

struct decoded {
  char32_t code_point;
  std::size_t length;
};

// Decodes the code point at the front of a non-empty text. An ill-formed sequence yields
// U+FFFD and consumes its maximal well-formed prefix (at least one byte), the substitution
// Unicode recommends, so one broken character becomes one U+FFFD and the next one survives.
// Overlong forms, surrogates and values above U+10FFFF are ill-formed.
decoded decode_front(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return {lead, 1};

  std::size_t length = 0;
  char32_t code_point = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return {replacement_character, 1};
  }

  for (std::size_t i = 1; i < length; ++i) {
    if (i == text.size()) return {replacement_character, i};
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < low || byte > high) return {replacement_character, i};
    code_point = (code_point << 6) | (byte & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  return {code_point, length};
}

// sd-bus refuses strings with noncharacters, and the markup parsers of notification servers
// refuse C0 controls, so both would cost the whole notification.
bool is_showable(char32_t c) {
  if (c == U'\t' || c == U'\n') return true;
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
  if (c >= 0xFDD0 && c <= 0xFDEF) return false;
  return (c & 0xFFFE) != 0xFFFE;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string displayable_text(std::string_view text, std::size_t max_code_points) {
  if (max_code_points == 0) return {};

  // One code point more than fits is enough to know that the text must be cut.
  std::vector<char32_t> code_points;
  while (!text.empty() && code_points.size() <= max_code_points) {
    auto [c, length] = decode_front(text);
    text.remove_prefix(length);
    if (c == U'\r') {
      if (!text.empty() && text.front() == '\n') text.remove_prefix(1);
      c = U'\n';
    } else if (!is_showable(c)) {
      c = replacement_character;
    }
    code_points.push_back(c);
  }
  if (code_points.size() > max_code_points) {
    code_points.resize(max_code_points - 1);
    code_points.push_back(ellipsis);
  }

  std::string out;
  out.reserve(code_points.size());
  for (const char32_t c : code_points) append_utf8(out, c);
  return out;
}

std::string escape_markup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace tallisk
