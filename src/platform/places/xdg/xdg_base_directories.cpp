#include "platform/places/xdg/xdg_base_directories.hpp"

#include <cstdlib>

namespace tallisk {

namespace fs = std::filesystem;

std::optional<fs::path> xdg_user_directory(const char* value, const char* home,
                                           std::string_view default_in_home) {
  if (value && fs::path(value).is_absolute()) return fs::path(value);
  if (home && fs::path(home).is_absolute()) return fs::path(home) / default_in_home;
  return std::nullopt;
}

std::vector<fs::path> xdg_system_directories(const char* value, const fs::path& fallback) {
  std::vector<fs::path> directories;
  std::string_view rest = value ? value : "";
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const fs::path folder(rest.substr(0, colon));
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (folder.is_absolute()) directories.push_back(folder);
  }
  if (directories.empty()) directories.push_back(fallback);
  return directories;
}

std::optional<fs::path> xdg_config_home() {
  return xdg_user_directory(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), ".config");
}

std::optional<fs::path> xdg_state_home() {
  return xdg_user_directory(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"), ".local/state");
}

std::vector<fs::path> xdg_config_dirs() {
  return xdg_system_directories(std::getenv("XDG_CONFIG_DIRS"), "/etc/xdg");
}

}  // namespace tallisk
