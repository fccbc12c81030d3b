#include "text/display_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tallisk {
namespace {

using namespace std::string_literals;

const std::string fffd = "\uFFFD";

struct text_case {
  const char* name;
  std::string input;
  std::string expected;
};

class displayable_text_cases : public testing::TestWithParam<text_case> {};

TEST_P(displayable_text_cases, arrives_as_valid_showable_utf8) {
  EXPECT_EQ(displayable_text(GetParam().input, 1000), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    texts, displayable_text_cases,
    testing::Values(text_case{"empty", "", ""},
                    text_case{"arabic_and_emoji_kept", "\u26A0\uFE0F \u063A\u064A\u0631 \U0001F600",
                              "\u26A0\uFE0F \u063A\u064A\u0631 \U0001F600"},
                    text_case{"markup_left_alone", "<b>a&b</b>", "<b>a&b</b>"},
                    text_case{"nul", "a\0b"s, "a" + fffd + "b"},
                    text_case{"c0_del_and_c1_controls", "\x01\x1B\x7F\xC2\x85",
                              fffd + fffd + fffd + fffd},
                    text_case{"tab_and_line_feed_kept", "a\tb\nc", "a\tb\nc"},
                    text_case{"carriage_returns_become_line_feeds", "a\r\nb\rc\r", "a\nb\nc\n"},
                    text_case{"lone_continuation_byte", "a\x80z", "a" + fffd + "z"},
                    text_case{"truncated_sequence_is_one_replacement", "a\xE2\x82", "a" + fffd},
                    text_case{"truncated_sequence_keeps_next_character", "\xE2\x82(", fffd + "("},
                    text_case{"overlong_two_bytes", "\xC0\xAF", fffd + fffd},
                    text_case{"overlong_three_bytes", "\xE0\x80\xAF", fffd + fffd + fffd},
                    text_case{"surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
                    text_case{"above_unicode", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
                    text_case{"invalid_lead_bytes", "\xF5\xFF", fffd + fffd},
                    text_case{"noncharacters", "\uFDD0\uFFFE\xEF\xBF\xBF\xF0\x9F\xBF\xBE",
                              fffd + fffd + fffd + fffd},
                    text_case{"highest_valid_characters", "\uFFFD\U0010FFFD", "\uFFFD\U0010FFFD"}),
    [](const auto& info) { return std::string(info.param.name); });

struct cut_case {
  const char* name;
  std::string input;
  std::size_t max_code_points;
  std::string expected;
};

class cut_cases : public testing::TestWithParam<cut_case> {};

TEST_P(cut_cases, long_text_is_cut_on_a_code_point_boundary) {
  EXPECT_EQ(displayable_text(GetParam().input, GetParam().max_code_points), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    lengths, cut_cases,
    testing::Values(cut_case{"exactly_fits", "abcde", 5, "abcde"},
                    cut_case{"one_too_many", "abcdef", 5, "abcd\u2026"},
                    cut_case{"two_byte_characters", "\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9", 3,
                             "\u00E9\u00E9\u2026"},
                    cut_case{"four_byte_characters", "\U0001F600\U0001F600\U0001F600", 2,
                             "\U0001F600\u2026"},
                    cut_case{"crlf_counts_once", "a\r\nb", 3, "a\nb"},
                    cut_case{"nothing_allowed", "abc", 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(displayable_text, huge_text_is_cut_to_the_limit) {
  const std::string huge(64 * 1024, 'x');
  const std::string shown = displayable_text(huge, 2048);
  EXPECT_EQ(shown, std::string(2047, 'x') + "\u2026");
}

TEST(escape_markup, markup_characters_become_entities) {
  EXPECT_EQ(escape_markup("<a href=\"x\">&amp;</a> 'q' \u062A"),
            "&lt;a href=\"x\"&gt;&amp;amp;&lt;/a&gt; 'q' \u062A");
}

}  // namespace
}  // namespace tallisk
