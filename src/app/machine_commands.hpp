#pragma once

#include "platform/files/file_path.hpp"

namespace tallisk {

// The folder of the program file, or empty when it cannot be told: then no place beside the
// program is looked at, as at start.
file_path program_folder_or_none();

// The commands that set up the whole machine, for administrators and installers. Each says
// what it did on standard output (problems on standard error) and returns the exit status.

// --browser-access on: lets Chrome, Chromium and Edge admit the machine's allowed origins
// (the computer's policy, else the machine's settings file; never one user's) without asking
// each user. Nothing is written when those settings cannot be used. Status 0 when every
// browser admits every origin, 1 otherwise.
// --browser-access off: removes exactly what "on" wrote. Status 0 when all of it is gone.
int run_browser_access(bool on);

// --end-running: ends every other running copy of this program file, in every user's
// session where the rights allow, so that an installer can replace or remove the file.
// Status 0 when none is left.
int run_end_running();

// Whether a copy started by the machine-wide sign-in entry (--at-sign-in) steps aside,
// because the signed-in user has their own sign-in entry, which starts Tallisk too: then no
// sign-in starts it twice. Says why in the log.
bool gives_way_at_sign_in();

}  // namespace tallisk
