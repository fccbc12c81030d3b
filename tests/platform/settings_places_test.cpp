// Where the settings file is looked for on Linux: the XDG Base Directory rule (the user's
// folder, then the system's), then beside the program.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <vector>

#include "platform/log_places.hpp"
#include "platform/log_places_linux.hpp"
#include "platform/settings_places.hpp"
#include "platform/settings_places_linux.hpp"

namespace tallisk {
namespace {

namespace fs = std::filesystem;

TEST(settings_places, follow_the_xdg_rule_then_the_program_directory) {
  struct example {
    const char* xdg_config_home;
    const char* home;
    std::optional<fs::path> file;
  };
  for (const auto& [xdg, home, file] : std::vector<example>{
           {"/x", "/h", "/x/tallisk/tallisk.conf"},
           {nullptr, "/h", "/h/.config/tallisk/tallisk.conf"},
           {"", "/h", "/h/.config/tallisk/tallisk.conf"},
           {"relative", "/h", "/h/.config/tallisk/tallisk.conf"},
           {nullptr, nullptr, std::nullopt},
           {nullptr, "relative", std::nullopt},
       })
    EXPECT_EQ(xdg_settings_file(xdg, home), file) << (xdg ? xdg : "(unset)");

  auto places = settings_file_places("/opt/tallisk");
  ASSERT_FALSE(places.empty());
  EXPECT_EQ(places.back(), file_path("/opt/tallisk/tallisk.conf"));
}

TEST(settings_places, system_folders_follow_xdg_config_dirs_in_order) {
  struct example {
    const char* xdg_config_dirs;
    std::vector<fs::path> files;
  };
  for (const auto& [dirs, files] : std::vector<example>{
           {nullptr, {"/etc/xdg/tallisk/tallisk.conf"}},
           {"", {"/etc/xdg/tallisk/tallisk.conf"}},
           {"/a", {"/a/tallisk/tallisk.conf"}},
           {"/a:/b", {"/a/tallisk/tallisk.conf", "/b/tallisk/tallisk.conf"}},
           {"/a::relative:/b:", {"/a/tallisk/tallisk.conf", "/b/tallisk/tallisk.conf"}},
           {"relative", {"/etc/xdg/tallisk/tallisk.conf"}},
       })
    EXPECT_EQ(xdg_system_settings_files(dirs), files) << (dirs ? dirs : "(unset)");
}

TEST(settings_places, go_user_then_system_then_beside_the_program) {
  ASSERT_EQ(setenv("XDG_CONFIG_HOME", "/u", 1), 0);
  ASSERT_EQ(setenv("XDG_CONFIG_DIRS", "/s1:/s2", 1), 0);
  EXPECT_EQ(settings_file_places("/opt/tallisk"),
            (std::vector<file_path>{"/u/tallisk/tallisk.conf", "/s1/tallisk/tallisk.conf",
                                    "/s2/tallisk/tallisk.conf", "/opt/tallisk/tallisk.conf"}));
  ASSERT_EQ(unsetenv("XDG_CONFIG_DIRS"), 0);
  EXPECT_EQ(settings_file_places("/opt/tallisk"),
            (std::vector<file_path>{"/u/tallisk/tallisk.conf", "/etc/xdg/tallisk/tallisk.conf",
                                    "/opt/tallisk/tallisk.conf"}));
}

TEST(settings_places, an_unknown_program_folder_offers_no_place_beside_it) {
  for (const auto& place : settings_file_places({}))
    EXPECT_NE(place, file_path("tallisk.conf"));
}

TEST(log_places, follow_the_xdg_state_rule) {
  struct example {
    const char* xdg_state_home;
    const char* home;
    std::optional<fs::path> file;
  };
  for (const auto& [xdg, home, file] : std::vector<example>{
           {"/s", "/h", "/s/tallisk/tallisk.log"},
           {nullptr, "/h", "/h/.local/state/tallisk/tallisk.log"},
           {"", "/h", "/h/.local/state/tallisk/tallisk.log"},
           {"relative", "/h", "/h/.local/state/tallisk/tallisk.log"},
           {nullptr, nullptr, std::nullopt},
           {"relative", "relative", std::nullopt},
       })
    EXPECT_EQ(xdg_log_file(xdg, home), file) << (xdg ? xdg : "(unset)");
}

}  // namespace
}  // namespace tallisk
