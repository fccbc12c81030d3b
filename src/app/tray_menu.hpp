#pragma once

#include <vector>

#include "link/link_status.hpp"
#include "platform/tray/tray.hpp"

namespace tallisk {

// The tray's own entries, above its quit command: the link's status line (it only tells),
// "Start at sign-in" (a check showing the desktop's real state), and "Open log file" (the
// desktop's viewer on `log_file`; empty when there is none). Every change of `status` asks
// the tray to draw the menu again, so it must outlive the tray.
std::vector<menu_entry> tray_menu_entries(link_status& status, file_path log_file);

}  // namespace tallisk
