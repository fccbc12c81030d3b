#pragma once

#include <vector>

#include "platform/files/file_path.hpp"

namespace tallisk {

// The settings files of a Windows user, in order: the user's own in the roaming application
// data folder (%APPDATA%), the administrator's in the machine's (%ProgramData%), then beside
// the program (a portable copy). A folder that is unknown (empty) offers no place.
std::vector<file_path> windows_settings_files(const file_path& roaming_app_data,
                                              const file_path& program_data,
                                              const file_path& program_dir);

}  // namespace tallisk
