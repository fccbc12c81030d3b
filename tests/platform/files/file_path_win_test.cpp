// Paths as Windows spells them: either separator, drive roots, and "C:name".
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/files/file_path.hpp"

namespace tallisk {
namespace {

TEST(file_path, joins_with_a_backslash_where_one_is_missing) {
  struct example {
    file_path folder;
    std::string joined;  // folder / "tallisk.conf"
  };
  for (const auto& [folder, joined] : std::vector<example>{
           {"C:\\Users\\a\\AppData\\Roaming\\Tallisk",
            "C:\\Users\\a\\AppData\\Roaming\\Tallisk\\tallisk.conf"},
           {"C:\\Tallisk\\", "C:\\Tallisk\\tallisk.conf"},
           {"C:/Tallisk/", "C:/Tallisk/tallisk.conf"},
           {"E:\\", "E:\\tallisk.conf"},
           // A drive without a separator is that drive's current folder, as Windows reads it.
           {"E:", "E:tallisk.conf"},
           {"\\\\server\\share", "\\\\server\\share\\tallisk.conf"},
           {"", "tallisk.conf"},
       }) {
    const file_path file = folder / "tallisk.conf";
    EXPECT_EQ(file.string(), joined) << folder.string();
    EXPECT_EQ(file.filename(), "tallisk.conf") << folder.string();
  }
}

TEST(file_path, the_last_part_follows_either_separator) {
  for (const auto& [path, name] : std::vector<std::pair<file_path, std::string>>{
           {"C:\\Program Files\\Tallisk\\app_icon.ico", "app_icon.ico"},
           {"C:/Program Files/Tallisk/app_icon.ico", "app_icon.ico"},
           {"C:\\mixed/app_icon.ico", "app_icon.ico"},
           {"D:app_icon.ico", "app_icon.ico"},
           {"app_icon.ico", "app_icon.ico"},
           {"C:\\Tallisk\\", ""},
       })
    EXPECT_EQ(path.filename(), name) << path.string();
}

}  // namespace
}  // namespace tallisk
