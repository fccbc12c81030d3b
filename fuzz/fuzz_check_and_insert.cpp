// The part-code test and the check_and_insert text: for any clipboard text, a part code
// is what the rule says, and its message is pure-ASCII JSON whose "part", read back by a
// JSON string decoder written here, is exactly the part code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "clipboard/part_code.hpp"
#include "link/link_messages.hpp"
#include "text/utf8.hpp"

namespace {

[[noreturn]] void fail() { std::abort(); }

unsigned hex_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  fail();  // the program writes lower-case escapes only
}

// The body of a JSON string, decoded; everything in it must be ASCII.
std::u32string json_string_body(std::string_view body) {
  std::u32string out;
  auto four_hex = [&](std::size_t at) {
    if (at + 4 > body.size()) fail();
    unsigned unit = 0;
    for (std::size_t i = 0; i < 4; ++i) unit = unit << 4 | hex_value(body[at + i]);
    return unit;
  };
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) fail();
    if (c == '"') fail();
    if (c != '\\') {
      out += static_cast<char32_t>(c);
      continue;
    }
    if (++i == body.size()) fail();
    switch (body[i]) {
      case '"': out += U'"'; break;
      case '\\': out += U'\\'; break;
      case '/': out += U'/'; break;
      case 'b': out += U'\b'; break;
      case 'f': out += U'\f'; break;
      case 'n': out += U'\n'; break;
      case 'r': out += U'\r'; break;
      case 't': out += U'\t'; break;
      case 'u': {
        unsigned unit = four_hex(i + 1);
        i += 4;
        if (unit >= 0xDC00 && unit <= 0xDFFF) fail();  // a low surrogate alone
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          if (i + 2 >= body.size() || body[i + 1] != '\\' || body[i + 2] != 'u') fail();
          unsigned low = four_hex(i + 3);
          if (low < 0xDC00 || low > 0xDFFF) fail();
          i += 6;
          out += static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        } else {
          out += static_cast<char32_t>(unit);
        }
        break;
      }
      default: fail();
    }
  }
  return out;
}

bool is_part_code_character(char32_t c) {
  return c == U'-' || (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') ||
         (c >= U'A' && c <= U'Z') || c >= 0x80;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The clipboard readers hand out well-formed UTF-8.
  const std::string text =
      tallisk::well_formed_utf8(std::string(reinterpret_cast<const char*>(data), size));
  const std::string_view trimmed = tallisk::trim_clipboard_text(text);
  // A range of the text itself, never a copy.
  if (trimmed.data() < text.data() || trimmed.data() + trimmed.size() > text.data() + text.size())
    fail();
  if (!tallisk::is_part_code(trimmed)) return 0;
  const std::u32string code = tallisk::code_points_from_utf8(trimmed);
  if (code.size() < 5) fail();
  for (char32_t c : code)
    if (!is_part_code_character(c)) fail();  // ASCII outside the rule is never let through

  const std::string message = tallisk::build_check_and_insert(trimmed);
  constexpr std::string_view head = R"({"action": "check_and_insert", "part": ")";
  constexpr std::string_view tail = R"("})";
  if (!message.starts_with(head) || !message.ends_with(tail)) fail();
  const std::string_view body(message.data() + head.size(),
                              message.size() - head.size() - tail.size());
  if (json_string_body(body) != code) fail();
  return 0;
}
