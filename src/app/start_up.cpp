#include "app/start_up.hpp"

#include <string>
#include <thread>
#include <vector>

#include "app/icon_file.hpp"
#include "app/quit.hpp"
#include "clipboard/clipboard_monitor.hpp"
#include "link/message_queue.hpp"
#include "platform/program_directory.hpp"
#include "platform/tray.hpp"

namespace tallisk {

void start_up() {
  quit_on_signals();

  // Shared objects, all made before either thread starts. They are never destroyed: the
  // process ends through quit_app, which runs no destructors.
  std::u32string last_clipboard;
  message_queue message_queue;
  const std::filesystem::path ICON_PATH = program_directory() / icon_file_name;

  write_icon_file(ICON_PATH);

  std::thread cb_thread(clipboard_monitor, std::ref(last_clipboard), std::ref(message_queue));
  cb_thread.detach();

  const std::vector<menu_entry> menu_options;
  run_tray_icon(existing_icon_file(ICON_PATH), "Tallisk", menu_options, quit_app);
  // The tray runs for the life of the process; should it ever end, the process ends with it.
  quit_app();
}

}  // namespace tallisk
