#pragma once

namespace tallisk {

// Whether the desktop starts this program when the user signs in, and turning that on or
// off. On Linux an XDG autostart desktop entry, $XDG_CONFIG_HOME/autostart/tallisk.desktop
// (by default ~/.config/autostart/); on Windows the value "Tallisk" under
// HKCU\Software\Microsoft\Windows\CurrentVersion\Run. Both name the running program file by
// its absolute path. Each call looks at the real state: nothing is remembered in between.
bool starts_at_sign_in();

// Throws std::runtime_error (std::system_error for the file system) saying what failed.
void set_start_at_sign_in(bool on);

// Whether the machine starts Tallisk at every user's sign-in, as the per-machine Windows
// package sets up: the value "Tallisk" under
// HKLM\Software\Microsoft\Windows\CurrentVersion\Run. A user cannot turn that off; their
// own entry only takes its place. Linux packages set up no such start: false there.
bool machine_starts_at_sign_in();

}  // namespace tallisk
