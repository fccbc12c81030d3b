// Outside values as the log and the user see them: printable ASCII as it is, everything else
// escaped by one rule, so no byte of a page's origin or a settings line reaches a terminal.
#include <gtest/gtest.h>

#include <string>

#include "link/quoted.hpp"
#include "text/utf8.hpp"

namespace tallisk {
namespace {

struct quoting_case {
  const char* name;
  std::string value;
  std::string shown;
};

class quoting : public testing::TestWithParam<quoting_case> {};

TEST_P(quoting, shows_only_printable_ascii) {
  const std::string shown = tallisk::quoted(GetParam().value);
  EXPECT_EQ(shown, GetParam().shown);
  EXPECT_TRUE(is_valid_utf8(shown));
  for (const char c : shown) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << shown;
}

INSTANTIATE_TEST_SUITE_P(
    values, quoting,
    testing::Values(quoting_case{"plain", "https://parts.example", "'https://parts.example'"},
                    quoting_case{"empty", "", "''"},
                    quoting_case{"c0_controls_and_delete", "a\nb\tc\x1b[31md\x7f",
                                 "'a\\u{a}b\\u{9}c\\u{1b}[31md\\u{7f}'"},
                    quoting_case{"c1_csi",
                                 "a\xC2\x9B"
                                 "2Jb",
                                 "'a\\u{9b}2Jb'"},
                    quoting_case{"letters_beyond_ascii",
                                 "http://\xD9\x85.example/\xC3\xA9\xF0\x9F\x98\x80",
                                 "'http://\\u{645}.example/\\u{e9}\\u{1f600}'"},
                    quoting_case{"lone_bytes_from_0x80",
                                 "a\x80\xFF"
                                 "b",
                                 "'a\\x80\\xffb'"},
                    quoting_case{"cut_sequence", "a\xE2\x82", "'a\\xe2\\x82'"},
                    quoting_case{"surrogate_and_overlong", "\xED\xA0\x80\xC0\xAF",
                                 "'\\xed\\xa0\\x80\\xc0\\xaf'"},
                    quoting_case{"a_real_replacement_character", "\xEF\xBF\xBD", "'\\u{fffd}'"},
                    quoting_case{"backslash_cannot_pass_for_an_escape", "\\x41", "'\\\\x41'"},
                    quoting_case{"cut_after_sixty_characters", std::string(70, 'o'),
                                 "'" + std::string(60, 'o') + "...'"},
                    quoting_case{"cut_counts_characters_not_bytes",
                                 std::string(59, 'o') + "\xC3\xA9z",
                                 "'" + std::string(59, 'o') + "\\u{e9}...'"},
                    quoting_case{"sixty_exactly_is_not_cut", std::string(60, 'o'),
                                 "'" + std::string(60, 'o') + "'"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tallisk
