#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace tallisk {

// The settings files of a Windows user, in order: the user's own in the roaming application
// data folder (%APPDATA%), the administrator's in the machine's (%ProgramData%), then beside
// the program (a portable copy). A folder that is unknown (empty) offers no place.
std::vector<std::filesystem::path> windows_settings_files(
    const std::filesystem::path& roaming_app_data, const std::filesystem::path& program_data,
    const std::filesystem::path& program_dir);

}  // namespace tallisk
