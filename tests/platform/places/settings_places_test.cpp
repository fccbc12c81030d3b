// Where the settings file and the log file are on Linux: the XDG Base Directory rule (the
// user's folder, then the system's), then, for the settings, beside the program.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <vector>

#include "platform/places/log_places.hpp"
#include "platform/places/settings_places.hpp"
#include "platform/places/xdg/xdg_base_directories.hpp"

namespace tallisk {
namespace {

namespace fs = std::filesystem;

// Sets (or, with null, unsets) an environment variable for the life of the object.
class variable_set {
 public:
  variable_set(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~variable_set() { saved_ ? ::setenv(name_, saved_->c_str(), 1) : ::unsetenv(name_); }
  variable_set(const variable_set&) = delete;
  variable_set& operator=(const variable_set&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(xdg_base_directories, the_user_folder_is_the_variables_else_one_in_home) {
  struct example {
    const char* value;
    const char* home;
    const char* default_in_home;
    std::optional<fs::path> folder;
  };
  for (const auto& [value, home, default_in_home, folder] : std::vector<example>{
           {"/x", "/h", ".config", "/x"},
           {nullptr, "/h", ".config", "/h/.config"},
           {"", "/h", ".config", "/h/.config"},
           {"relative", "/h", ".config", "/h/.config"},
           {nullptr, "/h", ".local/state", "/h/.local/state"},
           {"/s", "relative", ".local/state", "/s"},
           {nullptr, nullptr, ".config", std::nullopt},
           {nullptr, "relative", ".config", std::nullopt},
           {"relative", "relative", ".local/state", std::nullopt},
       })
    EXPECT_EQ(xdg_user_directory(value, home, default_in_home), folder)
        << (value ? value : "(unset)") << ", HOME " << (home ? home : "(unset)");
}

TEST(xdg_base_directories, the_system_folders_are_the_lists_absolute_ones_in_order) {
  struct example {
    const char* value;
    std::vector<fs::path> folders;
  };
  for (const auto& [value, folders] : std::vector<example>{
           {nullptr, {"/etc/xdg"}},
           {"", {"/etc/xdg"}},
           {"/a", {"/a"}},
           {"/a:/b", {"/a", "/b"}},
           {"/a::relative:/b:", {"/a", "/b"}},
           {"relative", {"/etc/xdg"}},
       })
    EXPECT_EQ(xdg_system_directories(value, "/etc/xdg"), folders) << (value ? value : "(unset)");
}

TEST(settings_places, go_user_then_system_then_beside_the_program) {
  const variable_set home("HOME", "/h");
  {
    const variable_set user("XDG_CONFIG_HOME", "/u");
    const variable_set system("XDG_CONFIG_DIRS", "/s1:/s2");
    EXPECT_EQ(settings_file_places("/opt/tallisk"),
              (std::vector<file_path>{"/u/tallisk/tallisk.conf", "/s1/tallisk/tallisk.conf",
                                      "/s2/tallisk/tallisk.conf", "/opt/tallisk/tallisk.conf"}));
    // What every user of the machine shares: the same without the user's own.
    EXPECT_EQ(machine_settings_file_places("/opt/tallisk"),
              (std::vector<file_path>{"/s1/tallisk/tallisk.conf", "/s2/tallisk/tallisk.conf",
                                      "/opt/tallisk/tallisk.conf"}));
  }
  const variable_set user("XDG_CONFIG_HOME", nullptr);
  const variable_set system("XDG_CONFIG_DIRS", nullptr);
  EXPECT_EQ(settings_file_places("/opt/tallisk"),
            (std::vector<file_path>{"/h/.config/tallisk/tallisk.conf",
                                    "/etc/xdg/tallisk/tallisk.conf", "/opt/tallisk/tallisk.conf"}));
}

TEST(settings_places, an_unknown_program_folder_offers_no_place_beside_it) {
  for (const auto& place : settings_file_places({})) EXPECT_NE(place, file_path("tallisk.conf"));
}

TEST(log_places, the_log_file_is_in_the_users_state_folder) {
  const variable_set home("HOME", "/h");
  {
    const variable_set state("XDG_STATE_HOME", "/s");
    EXPECT_EQ(log_file_path(), file_path("/s/tallisk/tallisk.log"));
  }
  {
    const variable_set state("XDG_STATE_HOME", nullptr);
    EXPECT_EQ(log_file_path(), file_path("/h/.local/state/tallisk/tallisk.log"));
  }
  const variable_set no_home("HOME", nullptr);
  const variable_set state("XDG_STATE_HOME", "relative");
  EXPECT_EQ(log_file_path(), file_path()) << "no place, rather than one that moves";
}

}  // namespace
}  // namespace tallisk
