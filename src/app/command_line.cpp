#include "app/command_line.hpp"

#include "link/link_port.hpp"
#include "link/quoted.hpp"

namespace tallisk {

namespace {

command_line usage_error(std::string problem) {
  command_line result;
  result.what = command_line::request::usage_error;
  result.problem = std::move(problem);
  return result;
}

}  // namespace

std::string_view program_version() { return TALLISK_VERSION; }

command_line parse_command_line(const std::vector<std::string>& arguments) {
  command_line result;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--help" || argument == "-h" || argument == "/?") {
      result.what = command_line::request::help;
      return result;
    }
    if (argument == "--version") {
      result.what = command_line::request::version;
      return result;
    }
    if (argument == "--allowed-origins") {
      result.what = command_line::request::allowed_origins;
      continue;
    }
    if (argument == "--config" || argument.starts_with("--config=")) {
      std::string file;
      if (argument == "--config") {
        if (i + 1 == arguments.size()) return usage_error("--config needs a file name");
        file = arguments[++i];
      } else {
        file = argument.substr(std::string_view("--config=").size());
      }
      if (file.empty()) return usage_error("--config needs a file name");
      if (result.settings_file) return usage_error("--config is given twice");
      result.settings_file = file_path(file);
      continue;
    }
    // Quoted: an argument is whatever the caller typed, control characters included.
    return usage_error("unknown argument " + tallisk::quoted(argument));
  }
  return result;
}

std::string version_text() { return "Tallisk " + std::string(program_version()) + "\n"; }

std::string usage_text() {
  return "Usage: tallisk [--config FILE] [--allowed-origins] | --help | --version\n"
         "Try 'tallisk --help' for more.\n";
}

std::string help_text() {
  return "Usage: tallisk [--config FILE]\n"
         "\n"
         "Tallisk sends part codes you copy to the web pages connected to it\n"
         "(ws://127.0.0.1:" +
         std::to_string(ws_link_port) +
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

}  // namespace tallisk
