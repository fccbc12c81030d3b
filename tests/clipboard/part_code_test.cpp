#include "clipboard/part_code.hpp"

#include <gtest/gtest.h>

#include <string>

#include "text/utf8.hpp"

namespace tallisk {
namespace {

// The tables are written in code points; the functions take the UTF-8 the clipboard
// operation hands out.
std::string utf8(std::u32string_view text) { return utf8_from_code_points(text); }

std::string trimmed(std::u32string_view text) {
  return std::string(trim_clipboard_text(utf8(text)));
}

TEST(trim_clipboard_text, removes_exactly_the_white_space_code_points_at_both_ends) {
  const std::u32string white_space =
      U"\t\n\v\f\r\x1C\x1D\x1E\x1F \x85\xA0\u1680\u2000\u2001"
      U"\u2002\u2003\u2004\u2005\u2006\u2007\u2008\u2009\u200A"
      U"\u2028\u2029\u202F\u205F\u3000";
  for (char32_t c : white_space) {
    std::u32string text = std::u32string(2, c) + U"AB 12" + c;
    EXPECT_EQ(trimmed(text), utf8(U"AB 12")) << "U+" << std::hex << unsigned(c);
  }
  // Look-alikes that are not white space stay, at either end.
  for (char32_t c : std::u32string(U"\u200B\uFEFF\u180E\u2060\x08\x7F")) {
    std::u32string text = c + std::u32string(U"AB-123") + c;
    EXPECT_EQ(trimmed(text), utf8(text)) << "U+" << std::hex << unsigned(c);
  }
  EXPECT_EQ(trimmed(U"  AB-123\r\n"), "AB-123");
  EXPECT_EQ(trimmed(U" \r\n\t "), "");
  EXPECT_EQ(trimmed(U""), "");
  // Characters of two to four bytes next to white space at both ends.
  EXPECT_EQ(trimmed(U"\u3000\u00e9\u4e00\U0001D400 \U0001D400\u2029"),
            utf8(U"\u00e9\u4e00\U0001D400 \U0001D400"));
  // The result is a range of the text itself, not a copy.
  const std::string text = utf8(U"\u00a0 AB-123 \u00a0");
  const std::string_view range = trim_clipboard_text(text);
  EXPECT_EQ(range.data(), text.data() + 3);
  EXPECT_EQ(range, "AB-123");
}

TEST(is_part_code, counts_code_points_and_accepts_letters_numbers_and_hyphens) {
  struct example {
    std::u32string text;
    bool part_code;
  };
  const example examples[] = {
      {U"AB-123", true},
      {U"ABCD", false},
      {U"ABCDE", true},
      {U"-----", true},
      {U"----", false},
      {U"AB 123", false},
      {U"AB_123", false},
      {U"AB.123", false},
      {U"AB/123", false},
      {U"AB\u2013123", false},                           // en dash is punctuation, not the hyphen
      {U"\u00c4\u00d6\u00dc-\u0660\u0661\u0662", true},  // German capitals, Arabic-Indic digits
      {U"\u0627\u064E\u0628\u0629\u0629", false},        // a combining vowel sign
      {U"\U0001D400\U0001D401\U0001D402\U0001D403\U0001D404", true},  // 5 code points above U+FFFF
      {U"\U0001D400\U0001D401\U0001D402\U0001D403", false},
      {U"x\u00b2\u00bd\u2167\u4e94", true},  // superscript two, one half, Roman eight, CJK five
      {U"\u01c5\u02b0\u05d0\u0e01a", true},  // Lt, Lm, Lo letters
      {U"ABCD\u0301", false},                // combining acute accent
      {U"ABC\U0001F600D", false},            // emoji
      {std::u32string{U'A', U'B', U'C', char32_t{0xD800}, U'D'}, false},  // lone surrogate
      {U"ABCD\u00a0", false},                                             // inner no-break space
  };
  for (const auto& e : examples) EXPECT_EQ(is_part_code(utf8(e.text)), e.part_code) << utf8(e.text);
}

}  // namespace
}  // namespace tallisk
