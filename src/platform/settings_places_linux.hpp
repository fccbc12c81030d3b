#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace tallisk {

// The XDG Base Directory rule for the user's settings file, from the values of
// XDG_CONFIG_HOME and HOME (null when unset). Relative values are ignored, as the rule
// requires.
std::optional<std::filesystem::path> xdg_settings_file(const char* xdg_config_home,
                                                       const char* home);

// The system-wide settings files of the same rule, most important first, from the value of
// XDG_CONFIG_DIRS (null when unset): each absolute folder of the colon-separated list, or
// /etc/xdg when the list is unset or names none.
std::vector<std::filesystem::path> xdg_system_settings_files(const char* xdg_config_dirs);

}  // namespace tallisk
