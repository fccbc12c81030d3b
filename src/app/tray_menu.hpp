#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "link/link_status.hpp"
#include "platform/tray/tray.hpp"
#include "text/translation.hpp"

namespace tallisk {

// The tray's own entries, above its quit command: the link's status line (it only tells),
// "Start at sign-in" (a check showing the desktop's real state), and "Open log file" (the
// desktop's viewer on `log_file`; empty when there is none). Every change of `status` asks
// the tray to draw the menu again, so it must outlive the tray.
std::vector<menu_entry> tray_menu_entries(link_status& status, file_path log_file);

// Shown when "Open log file" fails, with where the log is, so that the user can open it by
// hand; the body is one sentence, the log file's path filled in for {path}.
inline constexpr std::string_view log_not_opened_title = tr_noop("Tallisk: log file not opened");
inline constexpr std::string_view log_not_opened_text =
    tr_noop("The log file could not be opened; you can open it yourself: {path}");
std::string log_not_opened_body(std::string_view path);

}  // namespace tallisk
