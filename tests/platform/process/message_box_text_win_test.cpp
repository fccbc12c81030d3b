// The --help and --version texts as a message box shows them: paragraphs the box wraps
// itself, the lines a console needs gone from inside them.
#include <gtest/gtest.h>

#include <string>

#include "app/command_line.hpp"
#include "platform/process/win/message_box_text_win.hpp"

namespace tallisk {
namespace {

TEST(message_box_text, joins_the_lines_of_each_paragraph) {
  const struct {
    std::string console;
    std::string box;
  } cases[] = {
      {"Tallisk 0.1.0\n", "Tallisk 0.1.0"},
      {"one\ntwo\n\nthree\n", "one two\n\nthree"},
      {"  --config FILE   read the settings\n                  from FILE\n  --help   show\n",
       "  --config FILE   read the settings from FILE\n  --help   show"},
      // A synopsis that goes on with more options keeps its line, and so does the line after.
      {"Usage: tallisk [--config FILE] |\n       --help | --version\nTry 'tallisk --help'.\n",
       "Usage: tallisk [--config FILE] |\n       --help | --version\nTry 'tallisk --help'."},
      {"an option's text\n  --flag\n", "an option's text\n  --flag"},
  };
  for (const auto& [console, box] : cases) EXPECT_EQ(win::message_box_text(console), box);
}

TEST(message_box_text, leaves_no_console_line_break_inside_a_paragraph_of_the_help) {
  const std::string box = win::message_box_text(help_text());
  EXPECT_NE(box.find("Tallisk sends part codes you copy to the web pages connected to it "
                     "(ws://127.0.0.1:"),
            std::string::npos)
      << box;
  EXPECT_NE(box.find("  --config FILE      read the settings from FILE instead of tallisk.conf "
                     "in the usual places\n"),
            std::string::npos)
      << box;
  // Every line is a paragraph, an option or empty: none starts with a description's indent.
  EXPECT_EQ(box.find("\n    "), std::string::npos) << box;
}

}  // namespace
}  // namespace tallisk
