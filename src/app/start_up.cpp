#include "app/start_up.hpp"

#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "app/icon_file.hpp"
#include "app/quit.hpp"
#include "clipboard/clipboard_monitor.hpp"
#include "link/allowed_origins.hpp"
#include "link/connection_set.hpp"
#include "link/message_queue.hpp"
#include "link/ws_server.hpp"
#include "log/log.hpp"
#include "platform/program_directory.hpp"
#include "platform/settings_places.hpp"
#include "platform/tray.hpp"

namespace tallisk {
namespace {

// The folder of the program file, which holds the icon file and may hold the settings file.
std::filesystem::path program_folder() {
  try {
    return program_directory();
  } catch (const std::exception& error) {
    // Without it the program still works, with the tray's own icon and the user's settings.
    log_line(std::string("cannot find the program's folder (") + error.what() +
             "): no icon file is written and no settings file is read there");
    return {};
  }
}

// The settings as the server will use them; a file that cannot be used is reported here on
// standard error, and by the server as a notification once it listens.
allowed_origins_setting read_allowed_origins(const std::filesystem::path& program_dir) {
  allowed_origins_setting setting = load_allowed_origins(settings_file_places(program_dir));
  if (!setting.problems.empty()) log_line(describe_allowed_origins_problems(setting));
  return setting;
}

}  // namespace

void start_up() {
  quit_on_signals();

  // Shared objects, all made before either thread starts. They are never destroyed: the
  // process ends through quit_app, which runs no destructors.
  connection_set connected_clients;
  std::u32string last_clipboard;
  message_queue message_queue;
  const std::filesystem::path program_dir = program_folder();
  const std::filesystem::path ICON_PATH =
      program_dir.empty() ? std::filesystem::path() : program_dir / icon_file_name;

  if (!ICON_PATH.empty()) write_icon_file(ICON_PATH);

  std::thread ws_thread([&connected_clients, &message_queue,
                         allowed_origins = read_allowed_origins(program_dir)] {
    run_ws_server(ws_link_endpoint(), connected_clients, message_queue, allowed_origins);
  });
  ws_thread.detach();

  std::thread cb_thread(clipboard_monitor, std::ref(last_clipboard), std::ref(message_queue));
  cb_thread.detach();

  const std::vector<menu_entry> menu_options;
  run_tray_icon(ICON_PATH.empty() ? std::nullopt : existing_icon_file(ICON_PATH), "Tallisk",
                menu_options, quit_app);
  // The tray runs for the life of the process; should it ever end, the process ends with it.
  quit_app();
}

}  // namespace tallisk
