#pragma once

namespace tallisk {

// The desktop's requests to end (Ctrl-C, a session logging out) end the process as quitting
// from the tray does, with status 0; a closed standard output ends nothing.
void quit_on_signals();

}  // namespace tallisk
