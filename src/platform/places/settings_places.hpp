#pragma once

#include <string_view>
#include <vector>

#include "platform/files/file_path.hpp"

namespace tallisk {

inline constexpr std::string_view settings_file_name = "tallisk.conf";

// Where a user of this desktop looks for the settings file, in order (the first file found
// is used): on Linux $XDG_CONFIG_HOME/tallisk/tallisk.conf (by default
// ~/.config/tallisk/tallisk.conf), then tallisk/tallisk.conf in each folder of
// $XDG_CONFIG_DIRS (by default /etc/xdg), then beside the program; on Windows
// %APPDATA%\Tallisk\tallisk.conf, then %ProgramData%\Tallisk\tallisk.conf, then beside the
// program. An unknown program folder (empty) offers no place beside it.
std::vector<file_path> settings_file_places(const file_path& program_dir);

// The settings files every user of the machine shares, in the same order: the places above
// without the user's own (Linux: those of $XDG_CONFIG_DIRS, then beside the program;
// Windows: %ProgramData%\Tallisk\tallisk.conf, then beside the program). What is set up
// for every user (browser access) is taken from these, never from one user's file.
std::vector<file_path> machine_settings_file_places(const file_path& program_dir);

}  // namespace tallisk
