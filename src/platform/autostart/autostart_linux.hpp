#pragma once

#include <filesystem>
#include <string>

namespace tallisk {

// The desktop entry that starts `program`: Exec= holds its path quoted and escaped as the
// Desktop Entry rules require, so spaces, quotes, '$', '%' and backslashes survive.
std::string autostart_entry_text(const std::filesystem::path& program);

}  // namespace tallisk
