// The end of --help: where the settings files are looked for, in order, and the log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.hpp"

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

}  // namespace
}  // namespace tallisk
