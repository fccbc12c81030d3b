#pragma once

#include "platform/files/file_path.hpp"

namespace tallisk {

// Where this desktop keeps the program's log file: on Linux
// $XDG_STATE_HOME/tallisk/tallisk.log (by default ~/.local/state/tallisk/tallisk.log), on
// Windows %LOCALAPPDATA%\Tallisk\tallisk.log. Empty when the desktop names no such place
// (no HOME, no LOCALAPPDATA). The folder may not exist yet.
file_path log_file_path();

}  // namespace tallisk
