#include "app/start_up.hpp"

#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "app/command_line.hpp"
#include "app/icon_file.hpp"
#include "app/log_file.hpp"
#include "app/machine_commands.hpp"
#include "app/no_tray_host.hpp"
#include "app/quit.hpp"
#include "app/settings.hpp"
#include "app/tray_menu.hpp"
#include "clipboard/clipboard_monitor.hpp"
#include "link/allowed_origins.hpp"
#include "link/connection_set.hpp"
#include "link/link_status.hpp"
#include "link/message_queue.hpp"
#include "link/ws_server.hpp"
#include "log/log.hpp"
#include "notify/show_notification.hpp"
#include "platform/files/file_system.hpp"
#include "platform/places/log_places.hpp"
#include "platform/process/free_memory.hpp"
#include "platform/process/program_directory.hpp"
#include "platform/tray/tray.hpp"
#include "text/translation.hpp"

namespace tallisk {
namespace {

// The folder of the program file, which holds the icon file and may hold the settings file.
file_path program_folder() {
  try {
    return program_directory();
  } catch (const std::exception& error) {
    // Without it the program still works, with the tray's own icon and the user's settings.
    log_line(std::string("cannot find the program's folder (") + error.what() +
             "): no icon file is written and no settings file is read there");
    return {};
  }
}

// Every log line from here on also goes to the log file of this desktop's usual place. The
// file lives as long as the process (which ends through quit_app, running no destructors).
void start_log_file() {
  const file_path path = log_file_path();
  if (path.empty()) {
    log_line("this desktop names no place for a log file (no HOME or LOCALAPPDATA)");
    return;
  }
  auto* file = new log_file(path);
  set_log_copy([file](std::string_view line) { file->write(line); });
}

// The settings as the server will use them; a file that cannot be used is reported here on
// standard error and in the log, and by the server as a notification once it listens.
allowed_origins_setting read_allowed_origins(const file_path& program_dir,
                                             const std::optional<file_path>& settings_file) {
  allowed_origins_setting setting = load_settings(program_dir, settings_file);
  if (!setting.problems.empty()) log_line(describe_allowed_origins_problems(setting));
  return setting;
}

// The first lines of a run: what a reader of the log needs to know about this start.
void log_start(const file_path& program_dir, const allowed_origins_setting& setting) {
  std::string origins;
  for (const auto& origin : setting.allowed_origins)
    origins += (origins.empty() ? "" : ", ") + origin;
  log_line("Tallisk " + std::string(program_version()) + " started from " +
           (program_dir.empty() ? std::string("an unknown folder") : program_dir.string()));
  const std::string settings_used =
      (!setting.policy.empty() ? "policy " + setting.policy
       : setting.file.empty()  ? std::string("default (no settings file found)")
                               : setting.file.string()) +
      (setting.problems.empty() ? "" : " (not used)");
  log_line("settings: " + settings_used + "; allowed origins: " + origins);
}

// Writes the icon file when it is missing, and says whether it was written or kept.
void write_and_log_icon_file(const file_path& icon_path) {
  if (icon_path.empty()) return;
  const bool existed = anything_at(icon_path);
  write_icon_file(icon_path);
  // A file that could not be written is not the user's concern: the tray shows its own
  // icon, and nothing is said.
  if (existed)
    log_line("icon file kept: " + icon_path.string());
  else if (anything_at(icon_path))
    log_line("icon file written: " + icon_path.string());
}

// Where the desktop shows no tray, the menu (and with it Quit) is out of reach: the user is
// told once, with where the log is.
void tell_no_tray_host(const file_path& log_file) {
  show_notification(tr(no_tray_host_title), no_tray_host_text(log_file));
}

}  // namespace

void start_up(const std::optional<file_path>& settings_file, bool at_sign_in) {
  // Before any thread starts: a large clipboard text, once replaced, is handed back whole.
  return_large_blocks_when_freed();
  quit_on_signals();
  start_log_file();
  if (at_sign_in && gives_way_at_sign_in()) quit_app();

  // Shared objects, all made before either thread starts. They are never destroyed: the
  // process ends through quit_app, which runs no destructors.
  connection_set connected_clients;
  kept_clipboard_text last_clipboard;
  message_queue message_queue;
  // What the link is doing, for the tray's status line; the server thread reports to it.
  link_status link_status;
  const file_path program_dir = program_folder();
  const file_path ICON_PATH = program_dir.empty() ? file_path() : program_dir / icon_file_name;

  allowed_origins_setting allowed_origins = read_allowed_origins(program_dir, settings_file);
  log_start(program_dir, allowed_origins);
  write_and_log_icon_file(ICON_PATH);

  std::thread ws_thread([&connected_clients, &message_queue, &link_status,
                         allowed_origins = std::move(allowed_origins)] {
    run_ws_server(ws_link_endpoint(), connected_clients, message_queue, allowed_origins,
                  link_status);
  });
  ws_thread.detach();

  std::thread cb_thread(clipboard_monitor, std::ref(last_clipboard), std::ref(message_queue));
  cb_thread.detach();

  const std::vector<menu_entry> menu_options = tray_menu_entries(link_status, log_file_path());
  tray_extras tray_extras;
  tray_extras.no_tray_host = [log_file = log_file_path()] { tell_no_tray_host(log_file); };
  if (!ICON_PATH.empty() && is_default_icon_file(ICON_PATH))
    tray_extras.installed_icon_name = installed_icon_name;
  run_tray_icon(ICON_PATH.empty() ? std::nullopt : existing_icon_file(ICON_PATH), "Tallisk",
                menu_options, quit_app, tray_extras);
  // The tray runs for the life of the process; should it ever end, the process ends with it.
  quit_app();
}

}  // namespace tallisk
