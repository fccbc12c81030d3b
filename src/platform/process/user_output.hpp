#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tallisk {

// The program's arguments without its own name, as UTF-8 (on Windows from the wide command
// line, so any file name survives).
std::vector<std::string> program_arguments(int argc, char** argv);

// Shows `text` (UTF-8, whole lines) that the user asked for from a command line: --help,
// --version, or what was wrong with the arguments (`is_error`). On standard output or
// standard error; a Windows program started without a console shows it in a message box,
// where a desktop is there to show it on.
void tell_user(std::string_view text, bool is_error);

}  // namespace tallisk
