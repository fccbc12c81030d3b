#include "app/machine_commands.hpp"

#include <exception>
#include <string>

#include "app/settings.hpp"
#include "log/log.hpp"
#include "platform/autostart/autostart.hpp"
#include "platform/browser_access/browser_policies.hpp"
#include "platform/process/program_directory.hpp"
#include "platform/process/running_copies.hpp"
#include "platform/process/user_output.hpp"

namespace tallisk {
file_path program_folder_or_none() {
  try {
    return program_directory();
  } catch (const std::exception&) {
    return {};
  }
}

namespace {

std::string lines_of(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

}  // namespace

int run_browser_access(bool on) {
  browser_access_result result;
  if (on) {
    const allowed_origins_setting setting = load_machine_settings(program_folder_or_none());
    if (!setting.problems.empty()) {
      // The default the program falls back to is no choice of the administrator's: nothing
      // is let through until the settings say what.
      tell_user(
          "tallisk: the machine's settings cannot be used, so browser access is not "
          "set up:\n" +
              lines_of(setting.problems),
          true);
      return 1;
    }
    result = allow_in_browsers(setting.allowed_origins);
  } else {
    result = withdraw_browser_access();
  }
  tell_user(lines_of(result.lines), !result.complete);
  return result.complete ? 0 : 1;
}

int run_end_running() {
  const ended_copies result = end_other_running_copies();
  std::string text = "tallisk: ended " + std::to_string(result.ended) + " running " +
                     (result.ended == 1 ? "copy" : "copies") + "\n";
  text += lines_of(result.problems);
  tell_user(text, !result.problems.empty());
  return result.problems.empty() ? 0 : 1;
}

bool gives_way_at_sign_in() {
  bool users_own = false;
  try {
    users_own = starts_at_sign_in();
  } catch (const std::exception& error) {
    log_line(std::string("cannot tell whether this user starts Tallisk at sign-in: ") +
             error.what());
  }
  if (users_own)
    log_line(
        "started at sign-in for every user, but this user's own sign-in entry starts "
        "Tallisk as well: this copy ends and leaves it to that one");
  return users_own;
}

}  // namespace tallisk
