#pragma once

#include <optional>

#include "platform/files/file_path.hpp"

namespace tallisk {

// The program: starts its log file, makes the shared objects, writes the icon file if
// missing, starts the server and clipboard threads and shows the tray icon until the user
// quits. `settings_file` (--config) replaces looking for tallisk.conf in the usual places.
[[noreturn]] void start_up(const std::optional<file_path>& settings_file = {});

}  // namespace tallisk
