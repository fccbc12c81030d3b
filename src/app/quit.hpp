#pragma once

namespace tallisk {

// The tray's quit command: ends the process at once with exit status 0, without clean-up.
[[noreturn]] void quit_app();

}  // namespace tallisk
