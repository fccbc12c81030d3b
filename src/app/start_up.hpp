#pragma once

namespace tallisk {

// The program: makes the shared objects, writes the icon file if missing, starts the server
// and clipboard threads and shows the tray icon until the user quits.
[[noreturn]] void start_up();

}  // namespace tallisk
