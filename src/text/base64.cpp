#include "text/base64.hpp"

#include <stdexcept>

namespace tallisk {
namespace {

int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string decode_base64(std::string_view text) {
  if (text.size() % 4 != 0) throw std::invalid_argument("Base64 text is not a multiple of 4 long");
  std::size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;

  std::string bytes;
  bytes.reserve(text.size() / 4 * 3);
  unsigned group = 0;
  for (std::size_t i = 0; i < text.size() - padding; ++i) {
    int value = sextet(text[i]);
    if (value < 0) throw std::invalid_argument("not a Base64 character");
    group = (group << 6) | static_cast<unsigned>(value);
    if (i % 4 == 3) {
      bytes += static_cast<char>(group >> 16);
      bytes += static_cast<char>(group >> 8);
      bytes += static_cast<char>(group);
      group = 0;
    }
  }
  // The last group carries 2 bytes (one '=') or 1 byte ('=='); its unused bits must be zero.
  if (padding == 1) {
    if (group & 0x3u) throw std::invalid_argument("Base64 text has stray bits");
    bytes += static_cast<char>(group >> 10);
    bytes += static_cast<char>(group >> 2);
  } else if (padding == 2) {
    if (group & 0xFu) throw std::invalid_argument("Base64 text has stray bits");
    bytes += static_cast<char>(group >> 4);
  }
  return bytes;
}

}  // namespace tallisk
