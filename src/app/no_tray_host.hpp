#pragma once

#include <string>
#include <string_view>

#include "platform/files/file_path.hpp"

namespace tallisk {

// What the user is told where the desktop shows no tray icon, so the menu is out of reach.
// Each text is whole; the log's path is filled in for {log_file}.
inline constexpr std::string_view no_tray_host_title = "Tallisk: no tray icon";
inline constexpr std::string_view no_tray_host_body =
    "This desktop shows no tray icons, so Tallisk's menu cannot be opened; Tallisk keeps "
    "running. Its log is at {log_file}.";
inline constexpr std::string_view no_tray_host_body_without_log =
    "This desktop shows no tray icons, so Tallisk's menu cannot be opened; Tallisk keeps "
    "running.";
inline constexpr std::string_view log_file_placeholder = "{log_file}";

// The body for a log at `log_file` (empty: no log).
inline std::string no_tray_host_text(const file_path& log_file) {
  if (log_file.empty()) return std::string(no_tray_host_body_without_log);
  std::string body(no_tray_host_body);
  body.replace(body.find(log_file_placeholder), log_file_placeholder.size(), log_file.string());
  return body;
}

}  // namespace tallisk
