#include "text/display_text.hpp"

#include <vector>

#include "text/utf8.hpp"

namespace tallisk {
namespace {

constexpr char32_t ellipsis = U'\u2026';

// sd-bus refuses strings with noncharacters, and the markup parsers of notification servers
// refuse C0 controls, so both would cost the whole notification.
bool is_showable(char32_t c) {
  if (c == U'\t' || c == U'\n') return true;
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
  if (c >= 0xFDD0 && c <= 0xFDEF) return false;
  return (c & 0xFFFE) != 0xFFFE;
}

}  // namespace

std::string displayable_text(std::string_view text, std::size_t max_code_points) {
  if (max_code_points == 0) return {};

  // One code point more than fits is enough to know that the text must be cut.
  std::vector<char32_t> code_points;
  while (!text.empty() && code_points.size() <= max_code_points) {
    auto [c, length] = decode_utf8_front(text);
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
