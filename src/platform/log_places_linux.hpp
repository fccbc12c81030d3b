#pragma once

#include <filesystem>
#include <optional>

namespace tallisk {

// The XDG Base Directory rule for the log file, from the values of XDG_STATE_HOME and HOME
// (null when unset). Relative values are ignored, as the rule requires.
std::optional<std::filesystem::path> xdg_log_file(const char* xdg_state_home, const char* home);

}  // namespace tallisk
