// Where the settings file is looked for on Linux: the XDG Base Directory rule, then beside
// the program.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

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
  EXPECT_EQ(places.back(), fs::path("/opt/tallisk/tallisk.conf"));
}

TEST(settings_places, an_unknown_program_folder_offers_no_place_beside_it) {
  for (const auto& place : settings_file_places({}))
    EXPECT_NE(place, fs::path("tallisk.conf"));
}

}  // namespace
}  // namespace tallisk
