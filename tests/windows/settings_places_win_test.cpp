// Where the settings file is looked for on Windows: beside the program only.
#include <gtest/gtest.h>

#include <vector>

#include "platform/settings_places.hpp"

namespace tallisk {
namespace {

namespace fs = std::filesystem;

TEST(settings_places, are_beside_the_program_only_on_windows) {
  EXPECT_EQ(settings_file_places("C:\\Tallisk"),
            std::vector<fs::path>{fs::path("C:\\Tallisk") / "tallisk.conf"});
}

TEST(settings_places, an_unknown_program_folder_offers_no_place_beside_it) {
  for (const auto& place : settings_file_places({}))
    EXPECT_NE(place, fs::path("tallisk.conf"));
}

}  // namespace
}  // namespace tallisk
