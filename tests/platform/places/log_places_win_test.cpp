// Where the log file goes on Windows: %LOCALAPPDATA%\Tallisk\tallisk.log.
#include <windows.h>
#include <gtest/gtest.h>

#include "platform/places/log_places.hpp"

namespace tallisk {
namespace {

TEST(log_places, the_log_file_is_under_local_app_data) {
  struct example {
    const wchar_t* local_app_data;  // null: unset
    file_path file;
  };
  for (const auto& [value, file] : {
           example{L"C:\\Users\\a\\AppData\\Local",
                   "C:\\Users\\a\\AppData\\Local\\Tallisk\\tallisk.log"},
           example{L"D:\\Профиль", "D:\\Профиль\\Tallisk\\tallisk.log"},
           example{L"\\\\server\\home\\a", "\\\\server\\home\\a\\Tallisk\\tallisk.log"},
           example{L"relative", {}},
           example{L"C:relative", {}},
           example{nullptr, {}},
       }) {
    ASSERT_TRUE(SetEnvironmentVariableW(L"LOCALAPPDATA", value));
    EXPECT_EQ(log_file_path(), file) << (value ? "set" : "unset") << ", wanted " << file.string();
  }
}

}  // namespace
}  // namespace tallisk
