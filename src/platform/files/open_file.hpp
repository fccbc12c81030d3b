#pragma once

#include <functional>
#include <string>

#include "platform/files/file_path.hpp"

namespace tallisk {

// Why the viewer could not open the file, in words, for the log.
using viewer_failed = std::function<void(const std::string& reason)>;

// Opens `file` in the desktop's default viewer for it (xdg-open on Linux, the shell's
// "open" verb on Windows) and returns without waiting for the viewer. Throws
// std::runtime_error when the viewer cannot be started; a viewer that fails later (xdg-open's
// exit status on Linux) is reported to `failed`, on a thread of its own.
void open_in_default_viewer(const file_path& file, viewer_failed failed);

}  // namespace tallisk
