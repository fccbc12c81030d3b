// Where the settings file is looked for on Windows: the user's roaming data folder, the
// machine's data folder, then beside the program.
#include <gtest/gtest.h>

#include <vector>

#include "platform/settings_places.hpp"
#include "platform/settings_places_win.hpp"

namespace tallisk {
namespace {

namespace fs = std::filesystem;

TEST(settings_places, go_user_then_machine_then_beside_the_program) {
  struct example {
    fs::path roaming, machine, program;
    std::vector<fs::path> files;
  };
  const fs::path user = fs::path("C:\\Users\\u\\AppData\\Roaming");
  const fs::path machine = fs::path("C:\\ProgramData");
  const fs::path program = fs::path("C:\\Tallisk");
  for (const auto& [roaming, data, dir, files] : std::vector<example>{
           {user, machine, program,
            {user / "Tallisk" / "tallisk.conf", machine / "Tallisk" / "tallisk.conf",
             program / "tallisk.conf"}},
           {{}, machine, program, {machine / "Tallisk" / "tallisk.conf", program / "tallisk.conf"}},
           {user, {}, {}, {user / "Tallisk" / "tallisk.conf"}},
           {{}, {}, {}, {}},
       })
    EXPECT_EQ(windows_settings_files(roaming, data, dir), files) << roaming << data << dir;
}

TEST(settings_places, are_the_known_folders_of_this_windows) {
  // Wine names both folders in every prefix, as Windows does for a signed-in user.
  const auto places = settings_file_places("C:\\Tallisk");
  ASSERT_EQ(places.size(), 3u);
  EXPECT_EQ(places[0].filename(), "tallisk.conf");
  EXPECT_EQ(places[0].parent_path().filename(), "Tallisk");
  EXPECT_EQ(places[0].parent_path().parent_path().filename(), "Roaming");
  EXPECT_EQ(places[1].parent_path().filename(), "Tallisk");
  EXPECT_NE(places[0], places[1]);
  EXPECT_EQ(places[2], fs::path("C:\\Tallisk") / "tallisk.conf");
}

TEST(settings_places, an_unknown_program_folder_offers_no_place_beside_it) {
  for (const auto& place : settings_file_places({}))
    EXPECT_NE(place, fs::path("tallisk.conf"));
}

}  // namespace
}  // namespace tallisk
