// The program's entry: does what its command line asks.

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.hpp"
#include "app/settings.hpp"
#include "app/start_up.hpp"
#include "platform/process/program_directory.hpp"
#include "platform/process/user_output.hpp"

namespace tallisk {
namespace {

// What --allowed-origins prints: the origins the program would use with these arguments, so
// that scripts (the demo page's runner, an administrator's browser policy) need not read the
// settings files themselves. A file that cannot be used is said on standard error; the
// default it falls back to is printed.
int print_allowed_origins(const std::optional<file_path>& settings_file) {
  file_path program_dir;
  try {
    program_dir = program_directory();
  } catch (const std::exception&) {
    // No place beside the program, as at start.
  }
  const allowed_origins_setting setting = load_settings(program_dir, settings_file);
  if (!setting.problems.empty())
    tell_user("tallisk: " + describe_allowed_origins_problems(setting) + "\n", true);
  std::string lines;
  for (const std::string& origin : setting.allowed_origins) lines += origin + "\n";
  tell_user(lines, false);
  return 0;
}

// Prints and returns the exit status for help, version, the allowed origins and usage
// errors; starts the program, never returning, otherwise.
int run_command_line(const std::vector<std::string>& arguments) {
  const command_line request = parse_command_line(arguments);
  switch (request.what) {
    case command_line::request::help: tell_user(help_text(), false); return 0;
    case command_line::request::version: tell_user(version_text(), false); return 0;
    case command_line::request::allowed_origins:
      return print_allowed_origins(request.settings_file);
    case command_line::request::usage_error:
      tell_user("tallisk: " + request.problem + "\n" + usage_text(), true);
      return 2;
    case command_line::request::run: break;
  }
  start_up(request.settings_file);
}

}  // namespace
}  // namespace tallisk

int main(int argc, char** argv) {
  return tallisk::run_command_line(tallisk::program_arguments(argc, argv));
}
