#include <cstdlib>

#include "platform/settings_places.hpp"
#include "platform/settings_places_linux.hpp"

namespace tallisk {

namespace fs = std::filesystem;

std::optional<fs::path> xdg_settings_file(const char* xdg_config_home, const char* home) {
  auto file_under = [](const fs::path& base) { return base / "tallisk" / settings_file_name; };
  if (xdg_config_home && fs::path(xdg_config_home).is_absolute())
    return file_under(xdg_config_home);
  if (home && fs::path(home).is_absolute()) return file_under(fs::path(home) / ".config");
  return std::nullopt;
}

std::vector<fs::path> settings_file_places(const fs::path& program_dir) {
  std::vector<fs::path> places;
  // Linux desktops keep a user's settings in the XDG place, so it comes first; beside the
  // program serves a copy unpacked and run from a folder of its own.
  if (auto user_file = xdg_settings_file(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")))
    places.push_back(*user_file);
  if (!program_dir.empty()) places.push_back(program_dir / settings_file_name);
  return places;
}

}  // namespace tallisk
