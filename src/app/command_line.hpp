#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/link_port.hpp"
#include "platform/files/file_path.hpp"

namespace tallisk {

// What the user asked for when starting the program.
struct command_line {
  enum class request {
    run,              // start as usual
    help,             // print help_text() and end with status 0
    version,          // print version_text() and end with status 0
    allowed_origins,  // print the allowed origins in use, one a line, and end with status 0
    usage_error,      // print `problem` and usage_text() on standard error, end with status 2
  };
  request what = request::run;
  // --config FILE: this settings file instead of looking in the usual places.
  std::optional<file_path> settings_file;
  std::string problem;
};

// `arguments` without the program's own name, as UTF-8.
command_line parse_command_line(const std::vector<std::string>& arguments);

// The version of this build: the CMake project version, e.g. "0.1.0".
std::string_view program_version();

std::string version_text();  // "Tallisk 0.1.0\n"

// The one-line synopsis and where --help says more. The texts are here, whole, so that a
// test of a program built elsewhere (the Windows exe) compares what it prints with them.
inline std::string usage_text() {
  return "Usage: tallisk [--config FILE] [--allowed-origins] | --help | --version\n"
         "Try 'tallisk --help' for more.\n";
}

inline std::string help_text() {
  return "Usage: tallisk [--config FILE]\n"
         "\n"
         "Tallisk sends part codes you copy to the web pages connected to it\n"
         "(ws://127.0.0.1:" TALLISK_LINK_PORT
         ") and shows their notifications. It runs in the tray;\n"
         "its menu has \"Quit Tallisk\".\n"
         "\n"
         "  --config FILE      read the settings from FILE instead of tallisk.conf\n"
         "                     in the usual places\n"
         "  --allowed-origins  print the origins of the pages that may connect,\n"
         "                     one a line, and end\n"
         "  --help             show this help and end\n"
         "  --version          show the version and end\n";
}

// Runs what the command line asks: prints and returns the exit status for help, version
// and usage errors; starts the program (never returning) otherwise.
int run_command_line(const std::vector<std::string>& arguments);

}  // namespace tallisk
