#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tallisk {

struct menu_entry {
  std::string label;
  std::function<void()> on_click;
};

// Shows the icon in the desktop's notification area with the tooltip and a menu holding
// `menu` followed by the tray's own quit command, which calls `quit`. Without an icon file
// the desktop's default application icon is shown. Runs on the calling thread for the life
// of the process; where no tray can be shown it says so once on standard error and keeps
// waiting, so that the rest of the program goes on.
void run_tray_icon(const std::optional<std::filesystem::path>& icon_file,
                   const std::string& tooltip, const std::vector<menu_entry>& menu,
                   std::function<void()> quit);

}  // namespace tallisk
