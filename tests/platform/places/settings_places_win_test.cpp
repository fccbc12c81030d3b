// Where the settings file is looked for on Windows: the user's roaming data folder, the
// machine's data folder, then beside the program.
#include <gtest/gtest.h>

#include <vector>

#include "platform/places/settings_places.hpp"
#include "platform/places/win/settings_places_win.hpp"

namespace tallisk {
namespace {

TEST(settings_places, go_user_then_machine_then_beside_the_program) {
  struct example {
    file_path roaming, machine, program;
    std::vector<file_path> files;
  };
  const file_path user = "C:\\Users\\u\\AppData\\Roaming";
  const file_path machine = "C:\\ProgramData";
  const file_path program = "C:\\Tallisk";
  for (const auto& [roaming, data, dir, files] : std::vector<example>{
           {user,
            machine,
            program,
            {"C:\\Users\\u\\AppData\\Roaming\\Tallisk\\tallisk.conf",
             "C:\\ProgramData\\Tallisk\\tallisk.conf", "C:\\Tallisk\\tallisk.conf"}},
           {{},
            machine,
            program,
            {"C:\\ProgramData\\Tallisk\\tallisk.conf", "C:\\Tallisk\\tallisk.conf"}},
           {user, {}, {}, {"C:\\Users\\u\\AppData\\Roaming\\Tallisk\\tallisk.conf"}},
           // The root of a drive, where a portable copy may sit, takes no second separator.
           {{}, {}, "E:\\", {"E:\\tallisk.conf"}},
           {{}, {}, {}, {}},
       })
    EXPECT_EQ(windows_settings_files(roaming, data, dir), files)
        << roaming.string() << data.string() << dir.string();
}

TEST(settings_places, are_the_known_folders_of_this_windows) {
  // Wine names both folders in every prefix, as Windows does for a signed-in user.
  const auto places = settings_file_places("C:\\Tallisk");
  ASSERT_EQ(places.size(), 3u);
  EXPECT_TRUE(places[0].string().ends_with("\\Roaming\\Tallisk\\tallisk.conf"))
      << places[0].string();
  EXPECT_TRUE(places[1].string().ends_with("\\Tallisk\\tallisk.conf")) << places[1].string();
  EXPECT_NE(places[0], places[1]);
  EXPECT_EQ(places[2], file_path("C:\\Tallisk\\tallisk.conf"));
}

TEST(settings_places, an_unknown_program_folder_offers_no_place_beside_it) {
  for (const auto& place : settings_file_places({})) EXPECT_NE(place, file_path("tallisk.conf"));
}

}  // namespace
}  // namespace tallisk
