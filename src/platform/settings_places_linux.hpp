#pragma once

#include <filesystem>
#include <optional>

namespace tallisk {

// The XDG Base Directory rule for the user's settings file, from the values of
// XDG_CONFIG_HOME and HOME (null when unset). Relative values are ignored, as the rule
// requires.
std::optional<std::filesystem::path> xdg_settings_file(const char* xdg_config_home,
                                                       const char* home);

}  // namespace tallisk
