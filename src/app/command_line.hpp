#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_path.hpp"

namespace tallisk {

// What the user asked for when starting the program.
struct command_line {
  enum class request {
    run,          // start as usual
    help,         // print help_text() and end with status 0
    version,      // print version_text() and end with status 0
    allowed_origins,  // print the allowed origins in use, one a line, and end with status 0
    browser_access,   // let the browsers admit the machine's origins (or undo it), and end
    end_running,      // end the other running copies of this program file, and end
    usage_error,  // print `problem` and usage_text() on standard error, end with status 2
  };
  request what = request::run;
  // --config FILE: this settings file instead of looking in the usual places.
  std::optional<file_path> settings_file;
  // --browser-access on (true) or off (false).
  bool browser_access_on = false;
  // --at-sign-in: started by the machine-wide sign-in entry, which gives way to the user's
  // own.
  bool at_sign_in = false;
  std::string problem;
};

// `arguments` without the program's own name, as UTF-8.
command_line parse_command_line(const std::vector<std::string>& arguments);

// The version of this build: the CMake project version, e.g. "0.1.0".
std::string_view program_version();

std::string version_text();  // "Tallisk 0.1.0\n"
std::string usage_text();    // the one-line synopsis and where --help says more
std::string help_text();

// Runs what the command line asks: prints and returns the exit status for help, version
// and usage errors; starts the program (never returning) otherwise.
int run_command_line(const std::vector<std::string>& arguments);

}  // namespace tallisk
