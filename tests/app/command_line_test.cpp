// --help as the user reads it: in the user's language, with where the settings files are
// looked for, in order, and the log at its end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.hpp"
#include "text/translation.hpp"

namespace tallisk {
namespace {

TEST(help_places_text, names_each_settings_place_in_order_and_the_log) {
  struct example {
    const char* name;
    std::vector<file_path> places;
    file_path log;
    std::string text;
  };
  for (const auto& [name, places, log, text] : std::vector<example>{
           {"linux",
            {"/home/u/.config/tallisk/tallisk.conf", "/etc/xdg/tallisk/tallisk.conf",
             "/usr/lib/tallisk/tallisk.conf"},
            "/home/u/.local/state/tallisk/tallisk.log",
            "\nSettings: the first of these files that exists, unless --config names one:\n"
            "  /home/u/.config/tallisk/tallisk.conf\n"
            "  /etc/xdg/tallisk/tallisk.conf\n"
            "  /usr/lib/tallisk/tallisk.conf\n"
            "Log: /home/u/.local/state/tallisk/tallisk.log\n"},
           {"no_log_place",
            {"/etc/xdg/tallisk/tallisk.conf"},
            {},
            "\nSettings: the first of these files that exists, unless --config names one:\n"
            "  /etc/xdg/tallisk/tallisk.conf\n"
            "Log: none, as this desktop names no place for it (lines go to standard error)\n"},
       }) {
    EXPECT_EQ(help_places_text(places, log), text) << name;
  }
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

TEST(help_text_for_the_user, is_the_english_help_or_its_arabic_with_the_same_layout) {
  const std::vector<file_path> places = {"/home/u/.config/tallisk/tallisk.conf"};
  const file_path log = "/home/u/.local/state/tallisk/tallisk.log";
  EXPECT_EQ(help_text_for_the_user(places, log), help_text() + help_places_text(places, log));

  const std::string english = help_text_for_the_user(places, log);
  use_language({"ar_EG.UTF-8"});
  const std::string arabic = help_text_for_the_user(places, log);
  use_language({});
  EXPECT_TRUE(arabic.starts_with("الاستخدام: tallisk [--config FILE]\n")) << arabic;
  // Left-to-right pieces keep their order in the right-to-left text.
  EXPECT_NE(arabic.find("\u2066ws://127.0.0.1:8765\u2069"), std::string::npos) << arabic;
  EXPECT_NE(arabic.find("\n  \u2066/home/u/.config/tallisk/tallisk.conf\u2069\n"),
            std::string::npos)
      << arabic;
  EXPECT_NE(arabic.find("السجل: \u2066" + log.string() + "\u2069\n"), std::string::npos) << arabic;
  // The message box joins a paragraph's lines and an option's description onto it: both
  // languages give it the same lines to join, each option where the English has it.
  const auto english_lines = lines_of(english);
  const auto arabic_lines = lines_of(arabic);
  ASSERT_EQ(arabic_lines.size(), english_lines.size()) << arabic;
  for (std::size_t i = 0; i < english_lines.size(); ++i) {
    EXPECT_EQ(arabic_lines[i].empty(), english_lines[i].empty()) << "line " << i;
    if (!english_lines[i].starts_with("  -")) continue;
    const std::size_t option_end = english_lines[i].find(' ', 2);
    EXPECT_EQ(arabic_lines[i].substr(0, option_end), english_lines[i].substr(0, option_end))
        << "line " << i;
  }
}

}  // namespace
}  // namespace tallisk
