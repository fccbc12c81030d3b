#include "text/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

#include "shown_code_points.hpp"

namespace tallisk {
namespace {

using test::first_difference;
using test::hex;

using namespace std::string_literals;
using namespace std::string_view_literals;

constexpr char32_t fffd = replacement_character;

TEST(code_points_from_utf8, replaces_each_maximal_subpart_of_broken_input_once) {
  struct broken {
    const char* name;
    std::string utf8;
    std::u32string code_points;
  };
  const broken cases[] = {
      {"overlong three bytes", "\xE0\x80\x80", {fffd, fffd, fffd}},
      {"overlong three bytes, highest", "\xE0\x9F\xBF", {fffd, fffd, fffd}},
      {"overlong two bytes", "\xC0\xAF", {fffd, fffd}},
      {"overlong two bytes, highest", "\xC1\xBF", {fffd, fffd}},
      {"overlong four bytes", "\xF0\x80\x80\x80", {fffd, fffd, fffd, fffd}},
      {"overlong four bytes, highest", "\xF0\x8F\xBF\xBF", {fffd, fffd, fffd, fffd}},
      {"high surrogate", "\xED\xA0\x80", {fffd, fffd, fffd}},
      {"low surrogate", "\xED\xBF\xBF", {fffd, fffd, fffd}},
      {"surrogate pair in CESU-8", "\xED\xA0\xBD\xED\xB8\x80", std::u32string(6, fffd)},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {fffd, fffd, fffd, fffd}},
      {"lead above F4", "\xF5\x80\x80\x80", {fffd, fffd, fffd, fffd}},
      {"five-byte form", "\xF8\x88\x80\x80\x80", std::u32string(5, fffd)},
      {"six-byte form", "\xFC\x84\x80\x80\x80\x80", std::u32string(6, fffd)},
      {"FE and FF", "\xFE\xFF", {fffd, fffd}},
      {"lone continuation byte", "a\x80z", {U'a', fffd, U'z'}},
      {"run of continuation bytes", "\x80\xBF\x80", {fffd, fffd, fffd}},
      {"two bytes cut at the end", "a\xC3", {U'a', fffd}},
      {"three bytes cut at the end", "a\xE2\x82", {U'a', fffd}},
      {"four bytes cut after three", "\xF0\x9F\x98", {fffd}},
      {"four bytes cut after two", "\xF0\x9F", {fffd}},
      {"lead alone at the end", "ab\xF0", {U'a', U'b', fffd}},
      {"cut in the middle before ASCII", "\xE2\x82(", {fffd, U'('}},
      {"cut in the middle before a lead", "\xF0\x9F\x98\xF0\x9F\x98\x80", {fffd, U'\U0001F600'}},
      {"character right after a broken one", "\xE2\x82\xE2\x82\xAC", {fffd, U'\u20AC'}},
      {"character right after a lone lead", "\xC3\xC3\xA9", {fffd, U'\u00E9'}},
      {"character right after a surrogate", "\xED\xA0\x80\xC3\xA9", {fffd, fffd, fffd, U'\u00E9'}},
      {"character right after an overlong form", "\xC0\xAF/", {fffd, fffd, U'/'}},
      {"the Unicode standard's substitution example",
       "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       {U'a', fffd, fffd, fffd, U'b', fffd, U'c', fffd, fffd, U'd'}},
  };
  for (const auto& c : cases) {
    const std::u32string decoded = code_points_from_utf8(c.utf8);
    EXPECT_EQ(decoded, c.code_points) << c.name << ":" << hex(c.utf8) << " gave" << hex(decoded);
    EXPECT_FALSE(is_valid_utf8(c.utf8)) << c.name;
    EXPECT_FALSE(is_valid_utf8("ok" + c.utf8 + "\xEF\xBF\xBD")) << c.name << " between valid text";
  }
}

TEST(is_valid_utf8, accepts_well_formed_text_including_a_written_replacement_character) {
  for (std::string_view text : {""sv, "plain"sv, "\xEF\xBF\xBD"sv, "\xC3\xA9\xE2\x82\xAC"sv,
                                "\xF0\x9F\x98\x80"sv, "\xF4\x8F\xBF\xBF"sv, "a\0b"sv})
    EXPECT_TRUE(is_valid_utf8(text)) << hex(text);
}

TEST(decode_utf8_front, takes_one_character_or_one_broken_subpart) {
  struct front {
    std::string utf8;
    char32_t code_point;
    std::size_t length;
  };
  const front cases[] = {
      {"ab", U'a', 1},
      {"\0b"s, U'\0', 1},
      {"\xC3\xA9!", U'\u00E9', 2},
      {"\xE2\x82\xAC!", U'\u20AC', 3},
      {"\xF0\x9F\x98\x80!", U'\U0001F600', 4},
      // A broken sequence is taken up to the byte that breaks it, which is left for the next.
      {"\xE2\x82!", fffd, 2},
      {"\xF0\x9F\x98!", fffd, 3},
      {"\xF0\x9F\x98", fffd, 3},
      {"\xE0\x80\x80", fffd, 1},
      {"\xED\xA0\x80", fffd, 1},
      {"\xF4\x90\x80\x80", fffd, 1},
      {"\x80\x80", fffd, 1},
      {"\xC0\xAF", fffd, 1},
      {"\xFF", fffd, 1},
  };
  for (const auto& c : cases) {
    const utf8_front front = decode_utf8_front(c.utf8);
    EXPECT_EQ(front.code_point, c.code_point) << hex(c.utf8);
    EXPECT_EQ(front.length, c.length) << hex(c.utf8);
  }
}

TEST(utf8, well_formed_characters_at_the_edges_of_each_length_go_both_ways) {
  struct edge {
    char32_t code_point;
    std::string utf8;
  };
  const edge cases[] = {
      {U'\0', "\0"s},
      {U'\u007F', "\x7F"},
      {U'\u0080', "\xC2\x80"},
      {U'\u07FF', "\xDF\xBF"},
      {U'\u0800', "\xE0\xA0\x80"},
      {U'\uD7FF', "\xED\x9F\xBF"},
      {U'\uE000', "\xEE\x80\x80"},
      {U'\uFFFD', "\xEF\xBF\xBD"},
      {U'\uFFFF', "\xEF\xBF\xBF"},
      {U'\U00010000', "\xF0\x90\x80\x80"},
      {U'\U0010FFFF', "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    const std::u32string one{c.code_point};
    EXPECT_EQ(utf8_from_code_points(one), c.utf8) << hex(one);
    EXPECT_EQ(code_points_from_utf8(c.utf8), one) << hex(c.utf8);
    EXPECT_EQ(decode_utf8_front(c.utf8).length, c.utf8.size()) << hex(c.utf8);
  }
}

TEST(utf8, every_unicode_scalar_value_survives_encoding_and_decoding) {
  std::u32string all;
  for (char32_t c = 0; c <= 0x10FFFF; ++c)
    if (c < 0xD800 || c > 0xDFFF) all += c;
  const std::string utf8 = utf8_from_code_points(all);
  EXPECT_EQ(first_difference(code_points_from_utf8(utf8), all), "none");
  // 128 one-byte, 1,920 two-byte, 61,440 three-byte and 1,048,576 four-byte characters.
  EXPECT_EQ(utf8.size(), 128u + 1920u * 2 + 61440u * 3 + 1048576u * 4);
}

TEST(utf8_from_code_points, writes_a_replacement_for_what_utf8_cannot_carry) {
  struct unencodable {
    std::u32string code_points;
    std::string utf8;
  };
  const unencodable cases[] = {
      {{char32_t{0xD800}}, "\uFFFD"},
      {{char32_t{0xDBFF}}, "\uFFFD"},
      {{char32_t{0xDC00}}, "\uFFFD"},
      {{char32_t{0xDFFF}}, "\uFFFD"},
      {{char32_t{0x110000}}, "\uFFFD"},
      {{char32_t{0x7FFFFFFF}}, "\uFFFD"},
      {{char32_t{0xFFFFFFFF}}, "\uFFFD"},
      {{U'a', char32_t{0xD83D}, char32_t{0xDE00}, U'b'}, "a\uFFFD\uFFFDb"},
      {{U'\U0010FFFF', char32_t{0x110000}}, "\U0010FFFF\uFFFD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_from_code_points(c.code_points), c.utf8) << hex(c.code_points);
    std::string appended = "x";
    for (const char32_t code_point : c.code_points) append_utf8(appended, code_point);
    EXPECT_EQ(appended, "x" + c.utf8) << hex(c.code_points);
  }
}

}  // namespace
}  // namespace tallisk
