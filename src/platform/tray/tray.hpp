#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/file_path.hpp"

namespace tallisk {

struct menu_entry {
  std::string label;
  std::function<void()> on_click;
  // When set, read each time the menu is shown or refreshed, in place of `label`.
  std::function<std::string()> current_label = {};
  // A disabled entry is shown greyed and cannot be clicked (a line that only tells).
  bool enabled = true;
  // When set, the entry is a check item whose state is read each time the menu is shown.
  std::function<bool()> checked = {};
};

// The label an entry shows now.
inline std::string label_now(const menu_entry& entry) {
  return entry.current_label ? entry.current_label() : entry.label;
}

// What a desktop's tray may use beyond the icon file, where it has a use for it.
struct tray_extras {
  // The name of the same icon in the desktop's icon theme, where the package installed it
  // and the icon file is the program's own: offered beside the file's pictures, so that
  // panels that scale the icon draw the theme's sizes. Empty where the file is the user's.
  std::string installed_icon_name = {};
  // Called once, on a thread of its own, where no tray host has shown the icon for
  // `no_tray_host_wait` (none since the start, or the last one left and none came back):
  // the user then has no way to the menu.
  std::function<void()> no_tray_host = {};
  std::chrono::milliseconds no_tray_host_wait = std::chrono::seconds(30);
};

// Shows the icon in the desktop's notification area with the tooltip and a menu holding
// `menu` followed by the tray's own quit command, which calls `quit`. Without an icon file
// the desktop's default application icon is shown. Runs on the calling thread for the life
// of the process; where no tray can be shown it says so once on standard error and keeps
// waiting, so that the rest of the program goes on.
void run_tray_icon(const std::optional<file_path>& icon_file, const std::string& tooltip,
                   const std::vector<menu_entry>& menu, std::function<void()> quit,
                   const tray_extras& extras = {});

// Tells the running tray that the entries' labels or checks may have changed, so that a
// menu shown now is drawn again where the desktop allows it. Safe from any thread, at any
// time: before the tray runs, or where it cannot be shown, it does nothing.
void refresh_tray_menu();

}  // namespace tallisk
