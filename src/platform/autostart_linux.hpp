#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tallisk {

// The user's autostart entry under the XDG rules, from the values of XDG_CONFIG_HOME and
// HOME (null when unset; relative values are ignored).
std::optional<std::filesystem::path> xdg_autostart_entry(const char* xdg_config_home,
                                                         const char* home);

// The desktop entry that starts `program`: Exec= holds its path quoted and escaped as the
// Desktop Entry rules require, so spaces, quotes, '$', '%' and backslashes survive.
std::string autostart_entry_text(const std::filesystem::path& program);

}  // namespace tallisk
