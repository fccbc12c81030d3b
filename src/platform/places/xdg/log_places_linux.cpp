#include "platform/places/log_places.hpp"
#include "platform/places/xdg/xdg_base_directories.hpp"

namespace tallisk {

file_path log_file_path() {
  const auto state_folder = xdg_state_home();
  return state_folder ? (*state_folder / "tallisk" / "tallisk.log").string() : file_path();
}

}  // namespace tallisk
