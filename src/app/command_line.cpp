#include "app/command_line.hpp"

#include "app/machine_commands.hpp"
#include "app/settings.hpp"
#include "app/start_up.hpp"
#include "link/quoted.hpp"
#include "platform/language/ui_language.hpp"
#include "platform/places/log_places.hpp"
#include "platform/places/settings_places.hpp"
#include "platform/process/user_output.hpp"
#include "text/translation.hpp"

namespace tallisk {

namespace {

// What --allowed-origins prints: the origins the program would use with these arguments, so
// that scripts (the demo page's runner, an administrator's browser policy) need not read the
// settings files themselves. A file that cannot be used is said on standard error; the
// default it falls back to is printed.
int print_allowed_origins(const std::optional<file_path>& settings_file) {
  const file_path program_dir = program_folder_or_none();
  const allowed_origins_setting setting = load_settings(program_dir, settings_file);
  if (!setting.problems.empty())
    tell_user("tallisk: " + describe_allowed_origins_problems(setting) + "\n", true);
  std::string lines;
  for (const std::string& origin : setting.allowed_origins) lines += origin + "\n";
  tell_user(lines, false);
  return 0;
}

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
    if (argument == "--browser-access" || argument.starts_with("--browser-access=")) {
      std::string state;
      if (argument == "--browser-access") {
        if (i + 1 < arguments.size()) state = arguments[++i];
      } else {
        state = argument.substr(std::string_view("--browser-access=").size());
      }
      if (state != "on" && state != "off") return usage_error("--browser-access needs on or off");
      result.what = command_line::request::browser_access;
      result.browser_access_on = state == "on";
      continue;
    }
    if (argument == "--end-running") {
      result.what = command_line::request::end_running;
      continue;
    }
    if (argument == "--at-sign-in") {
      result.at_sign_in = true;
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
  // Both set up the whole machine from the machine's own settings, never from a file of
  // one user's choosing.
  const bool for_the_machine = result.what == command_line::request::browser_access ||
                               result.what == command_line::request::end_running;
  if (for_the_machine && result.settings_file)
    return usage_error("--config does not go with --browser-access or --end-running");
  return result;
}

std::string help_places_text(const std::vector<file_path>& settings_places, const file_path& log) {
  std::string text =
      "\n" + tr("Settings: the first of these files that exists, unless --config names one:") +
      "\n";
  // Each path on a line of its own, left to right whatever the language.
  for (const file_path& place : settings_places)
    text += "  " + fill("{path}", {{"path", place.string()}}) + "\n";
  if (log.empty())
    text += tr("Log: none, as this desktop names no place for it (lines go to standard error)");
  else
    text += fill(tr("Log: {path}"), {{"path", log.string()}});
  return text + "\n";
}

std::string help_text_for_the_user(const std::vector<file_path>& settings_places,
                                   const file_path& log) {
  return fill(tr(help_template), {{"address", "ws://127.0.0.1:" TALLISK_LINK_PORT}}) +
         help_places_text(settings_places, log);
}

std::string version_text() { return "Tallisk " + std::string(program_version()) + "\n"; }

int run_command_line(const std::vector<std::string>& arguments) {
  // Before any text is made or any thread started.
  use_language(user_ui_languages());
  const command_line request = parse_command_line(arguments);
  switch (request.what) {
    case command_line::request::help:
      tell_user(
          help_text_for_the_user(settings_file_places(program_folder_or_none()), log_file_path()),
          false);
      return 0;
    case command_line::request::version: tell_user(version_text(), false); return 0;
    case command_line::request::allowed_origins:
      return print_allowed_origins(request.settings_file);
    case command_line::request::browser_access:
      return run_browser_access(request.browser_access_on);
    case command_line::request::end_running: return run_end_running();
    case command_line::request::usage_error:
      tell_user("tallisk: " + request.problem + "\n" + usage_text(), true);
      return 2;
    case command_line::request::run: break;
  }
  start_up(request.settings_file, request.at_sign_in);
}

}  // namespace tallisk
