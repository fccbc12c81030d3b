#pragma once

#include <optional>

#include "platform/files/file_path.hpp"

namespace tallisk {

// The program: starts its log file, makes the shared objects, writes the icon file if
// missing, starts the server and clipboard threads and shows the tray icon until the user
// quits. `settings_file` (--config) replaces looking for tallisk.conf in the usual places.
// `at_sign_in`: started by the machine-wide sign-in entry, so it ends at once (status 0)
// where the user's own entry starts Tallisk too.
[[noreturn]] void start_up(const std::optional<file_path>& settings_file = {},
                           bool at_sign_in = false);

}  // namespace tallisk
