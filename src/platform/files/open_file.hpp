#pragma once

#include "platform/files/file_path.hpp"

namespace tallisk {

// Opens `file` in the desktop's default viewer for it (xdg-open on Linux, the shell's
// "open" verb on Windows) and returns without waiting for the viewer. Throws
// std::runtime_error when the viewer cannot be started; on Linux a viewer that fails later
// is reported with log_line.
void open_in_default_viewer(const file_path& file);

}  // namespace tallisk
