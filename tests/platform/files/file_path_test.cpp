// Paths as Linux spells them: the last part, and a name joined inside a folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files/file_path.hpp"

namespace tallisk {
namespace {

TEST(file_path, names_and_joins_with_one_slash) {
  struct example {
    file_path folder;
    std::string joined;  // folder / "tallisk.conf"
  };
  for (const auto& [folder, joined] : std::vector<example>{
           {"/etc/xdg/tallisk", "/etc/xdg/tallisk/tallisk.conf"},
           {"/etc/xdg/tallisk/", "/etc/xdg/tallisk/tallisk.conf"},
           {"/", "/tallisk.conf"},
           {"relative", "relative/tallisk.conf"},
           {"", "tallisk.conf"},
       }) {
    const file_path file = folder / "tallisk.conf";
    EXPECT_EQ(file.string(), joined) << folder.string();
    EXPECT_EQ(file.filename(), "tallisk.conf") << folder.string();
  }
  EXPECT_EQ(file_path("/home/a/back\\slash.log").filename(), "back\\slash.log");
  EXPECT_EQ(file_path("/var/log/").filename(), "");
  EXPECT_EQ(file_path("/s/tallisk.log").with_ending(".1"), file_path("/s/tallisk.log.1"));
}

}  // namespace
}  // namespace tallisk
