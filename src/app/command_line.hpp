#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/link_port.hpp"
#include "platform/files/file_path.hpp"
#include "text/translation.hpp"

namespace tallisk {

// What the user asked for when starting the program.
struct command_line {
  enum class request {
    run,              // start as usual
    help,             // print help_text() and end with status 0
    version,          // print version_text() and end with status 0
    allowed_origins,  // print the allowed origins in use, one a line, and end with status 0
    browser_access,   // let the browsers admit the machine's origins (or undo it), and end
    end_running,      // end the other running copies of this program file, and end
    usage_error,      // print `problem` and usage_text() on standard error, end with status 2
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

// The one-line synopsis and where --help says more. The texts are here, whole, so that a
// test of a program built elsewhere (the Windows exe) compares what it prints with them.
inline std::string usage_text() {
  return "Usage: tallisk [--config FILE] [--allowed-origins] | --browser-access on|off |\n"
         "       --end-running | --help | --version\n"
         "Try 'tallisk --help' for more.\n";
}

// --help's text, in English with the link's address to be filled in as {address}; the
// program shows it in the user's language (help_text_for_the_user).
inline constexpr std::string_view help_template = tr_noop(
    "Usage: tallisk [--config FILE]\n"
    "\n"
    "Tallisk sends part codes you copy to the web pages connected to it\n"
    "({address}) and shows their notifications. It runs in the tray;\n"
    "its menu has \"Quit Tallisk\".\n"
    "\n"
    "  --config FILE      read the settings from FILE instead of tallisk.conf\n"
    "                     in the usual places\n"
    "  --allowed-origins  print the origins of the pages that may connect,\n"
    "                     one a line, and end\n"
    "  --browser-access on|off\n"
    "                     for administrators: let Chrome, Chromium and Edge\n"
    "                     admit this computer's allowed origins without asking\n"
    "                     each user (their policies LocalNetworkAccessAllowedForUrls\n"
    "                     and LoopbackNetworkAllowedForUrls), or remove exactly\n"
    "                     what 'on' wrote\n"
    "  --end-running      for installers: end every other running Tallisk\n"
    "                     started from this program file\n"
    "  --at-sign-in       as started at sign-in for every user: end at once\n"
    "                     when this user starts Tallisk at sign-in themselves\n"
    "  --help             show this help and end\n"
    "  --version          show the version and end\n");

// --help's text in English. Filled in here rather than by fill(), so that a test of a program
// built elsewhere (the Windows exe) compares with it without linking the text library.
inline std::string help_text() {
  std::string text(help_template);
  constexpr std::string_view piece = "{address}";
  text.replace(text.find(piece), piece.size(), "ws://127.0.0.1:" TALLISK_LINK_PORT);
  return text;
}

// --help's text in the user's language, the settings places and the log at its end.
std::string help_text_for_the_user(const std::vector<file_path>& settings_places,
                                   const file_path& log);

// The end of --help: the settings files of this desktop in the order they are looked for
// (`settings_places`), and the log file (`log`; empty when the desktop names no place).
std::string help_places_text(const std::vector<file_path>& settings_places, const file_path& log);

// Runs what the command line asks: prints and returns the exit status for help, version
// and usage errors; starts the program (never returning) otherwise.
int run_command_line(const std::vector<std::string>& arguments);

}  // namespace tallisk
