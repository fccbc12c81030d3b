#include "text/utf16.hpp"

#include <gtest/gtest.h>

#include <string>

#include "shown_code_points.hpp"
#include "text/utf8.hpp"

namespace tallisk {
namespace {

using test::first_difference;

constexpr char32_t fffd = replacement_character;

// The same units read three ways: as code points, as UTF-8, and (for well-formed units)
// back from that UTF-8.
struct units_case {
  const char* name;
  std::u16string utf16;
  std::u32string code_points;
  bool well_formed;
};

const units_case units_cases[] = {
    {"empty", u"", U"", true},
    {"ASCII with NUL", std::u16string(u"a\0b", 3), std::u32string(U"a\0b", 3), true},
    {"edges of the basic plane", u"\u007F\u0080\u07FF\u0800\uD7FF\uE000\uFFFD\uFFFF",
     U"\u007F\u0080\u07FF\u0800\uD7FF\uE000\uFFFD\uFFFF", true},
    {"lowest pair", u"\xD800\xDC00", U"\U00010000", true},
    {"highest pair", u"\xDBFF\xDFFF", U"\U0010FFFF", true},
    {"pairs between letters",
     u"A\xD83D\xDE00"
     u"B\xD835\xDC00",
     U"A\U0001F600B\U0001D400", true},
    {"high surrogate at the end", u"AB\xD835", {U'A', U'B', fffd}, false},
    {"high surrogate before a letter",
     u"\xD835"
     u"A",
     {fffd, U'A'},
     false},
    {"low surrogate alone",
     u"A\xDC00"
     u"B",
     {U'A', fffd, U'B'},
     false},
    {"pair the wrong way round", u"\xDC00\xD835", {fffd, fffd}, false},
    {"two highs, then a low", u"\xD835\xD835\xDC00", {fffd, U'\U0001D400'}, false},
    {"two lows", u"\xDC00\xDFFF", {fffd, fffd}, false},
};

TEST(utf16, pairs_become_one_code_point_and_each_lone_surrogate_one_replacement) {
  for (const auto& c : units_cases) {
    EXPECT_EQ(code_points_from_utf16(c.utf16), c.code_points) << c.name;
    EXPECT_EQ(utf8_from_utf16(c.utf16), utf8_from_code_points(c.code_points)) << c.name;
    if (c.well_formed) {
      EXPECT_EQ(utf16_from_utf8(utf8_from_utf16(c.utf16)), c.utf16) << c.name;
    }
  }
}

TEST(utf8_from_utf16, writes_the_bytes_of_each_character) {
  EXPECT_EQ(utf8_from_utf16(u"\xD83D\xDE00"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(utf8_from_utf16(u"\xDBFF\xDFFF"), "\xF4\x8F\xBF\xBF");
  EXPECT_EQ(utf8_from_utf16(u"\u00E9\u20AC"), "\xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(utf8_from_utf16(u"a\xD800"), "a\xEF\xBF\xBD");
}

TEST(utf16_from_utf8, broken_utf8_is_replaced_as_the_utf8_decoder_does) {
  struct bytes_case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
  };
  const bytes_case cases[] = {
      {"emoji", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
      {"lowest four-byte character", "\xF0\x90\x80\x80", u"\xD800\xDC00"},
      {"highest character", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
      {"three-byte edges", "\xE0\xA0\x80\xEF\xBF\xBF", u"\u0800\uFFFF"},
      // An encoded surrogate must not turn into a real one, nor a CESU-8 pair into a pair.
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"CESU-8 pair", "\xED\xA0\xBD\xED\xB8\x80", std::u16string(6, u'\uFFFD')},
      {"overlong form", "\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"cut at the end", "a\xF0\x9F\x98", u"a\uFFFD"},
      {"character right after a broken one", "\xE2\x82\xE2\x82\xAC", u"\uFFFD\u20AC"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf16_from_utf8(c.utf8), c.utf16) << c.name;
}

TEST(utf16, every_unicode_scalar_value_survives_utf16_and_back) {
  std::u32string all;
  for (char32_t c = 0; c <= 0x10FFFF; ++c)
    if (c < 0xD800 || c > 0xDFFF) all += c;
  const std::u16string utf16 = utf16_from_utf8(utf8_from_code_points(all));
  // 63,488 basic-plane characters in one unit, 1,048,576 others in two.
  EXPECT_EQ(utf16.size(), 63488u + 1048576u * 2);
  EXPECT_EQ(first_difference(code_points_from_utf16(utf16), all), "none");
  EXPECT_EQ(first_difference(code_points_from_utf8(utf8_from_utf16(utf16)), all), "none");
}

}  // namespace
}  // namespace tallisk
