#pragma once

// Code points and bytes as failure messages show them: a U+FFFD looks like any other in a
// terminal, and a broken byte does not show at all.

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

namespace tallisk::test {

inline std::string hex(std::u32string_view code_points) {
  std::string text;
  for (const char32_t c : code_points) {
    char number[16];
    std::snprintf(number, sizeof number, " U+%04X", static_cast<unsigned>(c));
    text += number;
  }
  return text;
}

inline std::string hex(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    char number[4];
    std::snprintf(number, sizeof number, " %02X", static_cast<unsigned char>(c));
    text += number;
  }
  return text;
}

// Where two long texts part, "none" when they do not, so that a failure names one place
// instead of printing a million code points.
inline std::string first_difference(std::u32string_view got, std::u32string_view wanted) {
  const auto [g, w] = std::mismatch(got.begin(), got.end(), wanted.begin(), wanted.end());
  if (g == got.end() && w == wanted.end()) return "none";
  const auto at = static_cast<std::size_t>(g - got.begin());
  const auto shown = [at](std::u32string_view text) {
    return at == text.size() ? std::string(" the end") : hex(text.substr(at, 3));
  };
  return "at " + std::to_string(at) + ": got" + shown(got) + ", wanted" + shown(wanted);
}

}  // namespace tallisk::test
