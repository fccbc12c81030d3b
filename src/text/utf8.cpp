#include "text/utf8.hpp"

namespace tallisk {

utf8_front decode_utf8_front(std::string_view utf8) {
  const auto lead = static_cast<unsigned char>(utf8[0]);
  if (lead < 0x80) return {lead, 1};

  std::size_t length = 0;
  char32_t code_point = 0;
  // The range of the second byte: narrower than 80..BF after the leads whose plain range
  // would let overlong forms, surrogates or values above U+10FFFF through.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {replacement_character, 1};
  }

  for (std::size_t i = 1; i < length; ++i) {
    if (i == utf8.size()) return {replacement_character, i};
    const auto byte = static_cast<unsigned char>(utf8[i]);
    // The byte that breaks the sequence is not taken: it may start the next character.
    if (byte < low || byte > high) return {replacement_character, i};
    code_point = (code_point << 6) | (byte & 0x3Fu);
    low = 0x80;
    high = 0xBF;
  }
  return {code_point, length};
}

std::u32string code_points_from_utf8(std::string_view utf8) {
  std::u32string code_points;
  code_points.reserve(utf8.size());
  while (!utf8.empty()) {
    const auto [code_point, length] = decode_utf8_front(utf8);
    code_points.push_back(code_point);
    utf8.remove_prefix(length);
  }
  return code_points;
}

std::string well_formed_utf8(std::string bytes) {
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const auto [code_point, length] = decode_utf8_front(rest);
    // A U+FFFD may be written out in the input; any other one marks a broken subpart.
    if (code_point == replacement_character && rest.substr(0, 3) != "\xEF\xBF\xBD") break;
    rest.remove_prefix(length);
  }
  if (rest.empty()) return bytes;

  const std::size_t good = bytes.size() - rest.size();
  std::string repaired(bytes, 0, good);
  repaired.reserve(bytes.size() + 2 * rest.size());
  while (!rest.empty()) {
    const auto [code_point, length] = decode_utf8_front(rest);
    append_utf8(repaired, code_point);
    rest.remove_prefix(length);
  }
  return repaired;
}

std::string utf8_from_latin1(std::string_view latin1) {
  std::string utf8;
  utf8.reserve(latin1.size());
  for (const char byte : latin1) append_utf8(utf8, static_cast<unsigned char>(byte));
  return utf8;
}

void append_utf8(std::string& out, char32_t c) {
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = replacement_character;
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

std::string utf8_from_code_points(std::u32string_view code_points) {
  std::string utf8;
  utf8.reserve(code_points.size());
  for (const char32_t c : code_points) append_utf8(utf8, c);
  return utf8;
}

bool is_valid_utf8(std::string_view utf8) {
  while (!utf8.empty()) {
    const auto [code_point, length] = decode_utf8_front(utf8);
    // U+FFFD itself, written out (EF BF BD), is a character like any other.
    if (code_point == replacement_character && !utf8.starts_with("\xEF\xBF\xBD")) return false;
    utf8.remove_prefix(length);
  }
  return true;
}

}  // namespace tallisk
