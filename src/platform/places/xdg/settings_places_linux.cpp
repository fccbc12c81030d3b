#include "platform/files/file_path.hpp"
#include "platform/places/settings_places.hpp"
#include "platform/places/xdg/xdg_base_directories.hpp"

namespace tallisk {

std::vector<file_path> settings_file_places(const file_path& program_dir) {
  // Linux desktops keep a user's settings in the XDG place, so it comes first; then the
  // places every user shares.
  std::vector<file_path> places;
  if (const auto user_folder = xdg_config_home())
    places.push_back((*user_folder / "tallisk" / settings_file_name).string());
  for (file_path& shared : machine_settings_file_places(program_dir))
    places.push_back(std::move(shared));
  return places;
}

std::vector<file_path> machine_settings_file_places(const file_path& program_dir) {
  // The system-wide XDG places, where an administrator (or a package) sets them for every
  // user; beside the program serves a copy unpacked and run from a folder of its own.
  std::vector<file_path> places;
  for (const auto& system_folder : xdg_config_dirs())
    places.push_back((system_folder / "tallisk" / settings_file_name).string());
  if (!program_dir.empty()) places.push_back(program_dir / settings_file_name);
  return places;
}

}  // namespace tallisk
