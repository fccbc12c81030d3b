#include <cstdlib>

#include "platform/log_places.hpp"
#include "platform/log_places_linux.hpp"

namespace tallisk {

namespace fs = std::filesystem;

std::optional<fs::path> xdg_log_file(const char* xdg_state_home, const char* home) {
  auto file_under = [](const fs::path& base) { return base / "tallisk" / "tallisk.log"; };
  if (xdg_state_home && fs::path(xdg_state_home).is_absolute()) return file_under(xdg_state_home);
  if (home && fs::path(home).is_absolute()) return file_under(fs::path(home) / ".local" / "state");
  return std::nullopt;
}

file_path log_file_path() {
  const auto file = xdg_log_file(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
  return file ? file->string() : file_path();
}

}  // namespace tallisk
