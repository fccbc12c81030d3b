#pragma once

#include <string>
#include <string_view>

#include "platform/files/file_path.hpp"
#include "text/translation.hpp"

namespace tallisk {

// What the user is told where the desktop shows no tray icon, so the menu is out of reach.
// Each text is whole; the log's path is filled in for {log_file}.
inline constexpr std::string_view no_tray_host_title = tr_noop("Tallisk: no tray icon");
inline constexpr std::string_view no_tray_host_body = tr_noop(
    "This desktop shows no tray icons, so Tallisk's menu cannot be opened; Tallisk keeps "
    "running. Its log is at {log_file}.");
inline constexpr std::string_view no_tray_host_body_without_log = tr_noop(
    "This desktop shows no tray icons, so Tallisk's menu cannot be opened; Tallisk keeps "
    "running.");

// The body for a log at `log_file` (empty: no log), in the user's language.
inline std::string no_tray_host_text(const file_path& log_file) {
  if (log_file.empty()) return tr(no_tray_host_body_without_log);
  return fill(tr(no_tray_host_body), {{"log_file", log_file.string()}});
}

}  // namespace tallisk
