#include "app/tray_menu.hpp"

#include <exception>
#include <string>

#include "log/log.hpp"
#include "notify/show_notification.hpp"
#include "platform/autostart/autostart.hpp"
#include "platform/files/open_file.hpp"
#include "text/translation.hpp"

namespace tallisk {
namespace {

// The check shows what the desktop holds now; a state that cannot be read shows as off.
bool starts_at_sign_in_now() {
  try {
    return starts_at_sign_in();
  } catch (const std::exception& error) {
    log_line(std::string("cannot tell whether Tallisk starts at sign-in: ") + error.what());
    return false;
  }
}

void toggle_start_at_sign_in() {
  const bool on = !starts_at_sign_in_now();
  try {
    set_start_at_sign_in(on);
  } catch (const std::exception& error) {
    log_line(std::string("cannot turn ") + (on ? "on" : "off") +
             " starting at sign-in: " + error.what());
  }
}

// Said in the log and to the user, who can still open the file by hand.
void report_log_not_opened(const file_path& log_file, const std::string& reason) {
  log_line("cannot open the log file " + log_file.string() + ": " + reason);
  show_notification(tr(log_not_opened_title), log_not_opened_body(log_file.string()), true);
}

void open_log_file(const file_path& log_file) {
  if (log_file.empty()) {
    log_line("there is no log file to open: this desktop names no place for it");
    return;
  }
  try {
    open_in_default_viewer(log_file, [log_file](const std::string& reason) {
      report_log_not_opened(log_file, reason);
    });
  } catch (const std::exception& error) {
    report_log_not_opened(log_file, error.what());
  }
}

// Where the machine starts Tallisk at every sign-in, the user's own choice changes nothing
// (unticked, Tallisk would start all the same): the entry says so, ticked and greyed. The
// machine's entry is set by an installer, which ends running copies first, so it is read
// once, at start.
menu_entry start_at_sign_in_entry() {
  bool for_every_user = false;
  try {
    for_every_user = machine_starts_at_sign_in();
  } catch (const std::exception& error) {
    log_line(std::string("cannot tell whether Tallisk starts at every sign-in: ") + error.what());
  }
  if (for_every_user)
    return {.label = tr("Start at sign-in (set for all users)"),
            .on_click = {},
            .enabled = false,
            .checked = [] { return true; }};
  return {.label = tr("Start at sign-in"),
          .on_click = toggle_start_at_sign_in,
          .checked = starts_at_sign_in_now};
}

}  // namespace

std::string log_not_opened_body(std::string_view path) {
  return fill(tr(log_not_opened_text), {{"path", path}});
}

std::vector<menu_entry> tray_menu_entries(link_status& status, file_path log_file) {
  status.on_change(refresh_tray_menu);
  return {
      {.label = "",
       .on_click = {},
       .current_label = [&status] { return status_line(status.now()); },
       .enabled = false},
      start_at_sign_in_entry(),
      {.label = tr("Open log file"),
       .on_click = [log_file = std::move(log_file)] { open_log_file(log_file); }},
  };
}

}  // namespace tallisk
