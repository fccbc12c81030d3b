#include <cstdlib>
#include <string_view>

#include "platform/settings_places.hpp"
#include "platform/settings_places_linux.hpp"

namespace tallisk {

namespace fs = std::filesystem;

namespace {

fs::path settings_file_under(const fs::path& base) { return base / "tallisk" / settings_file_name; }

}  // namespace

std::optional<fs::path> xdg_settings_file(const char* xdg_config_home, const char* home) {
  if (xdg_config_home && fs::path(xdg_config_home).is_absolute())
    return settings_file_under(xdg_config_home);
  if (home && fs::path(home).is_absolute()) return settings_file_under(fs::path(home) / ".config");
  return std::nullopt;
}

std::vector<fs::path> xdg_system_settings_files(const char* xdg_config_dirs) {
  std::vector<fs::path> files;
  std::string_view rest = xdg_config_dirs ? xdg_config_dirs : "";
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const fs::path folder(rest.substr(0, colon));
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (folder.is_absolute()) files.push_back(settings_file_under(folder));
  }
  if (files.empty()) files.push_back(settings_file_under("/etc/xdg"));
  return files;
}

std::vector<file_path> settings_file_places(const file_path& program_dir) {
  std::vector<file_path> places;
  // Linux desktops keep a user's settings in the XDG place, so it comes first; then the
  // system-wide XDG places, where an administrator (or a package) sets them for every user;
  // beside the program serves a copy unpacked and run from a folder of its own.
  if (auto user_file = xdg_settings_file(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")))
    places.push_back(user_file->string());
  for (const auto& system_file : xdg_system_settings_files(std::getenv("XDG_CONFIG_DIRS")))
    places.push_back(system_file.string());
  if (!program_dir.empty()) places.push_back(program_dir / settings_file_name);
  return places;
}

std::vector<file_path> machine_settings_file_places(const file_path& program_dir) {
  std::vector<file_path> places;
  for (const auto& system_file : xdg_system_settings_files(std::getenv("XDG_CONFIG_DIRS")))
    places.push_back(system_file.string());
  if (!program_dir.empty()) places.push_back(program_dir / settings_file_name);
  return places;
}

}  // namespace tallisk
