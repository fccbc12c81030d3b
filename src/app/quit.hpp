#pragma once

namespace tallisk {

// The tray's quit command: ends the process at once with exit status 0, without clean-up.
[[noreturn]] void quit_app();

// SIGINT and SIGTERM end the process as quitting from the tray does; a closed standard
// output ends nothing.
void quit_on_signals();

}  // namespace tallisk
