#include "app/settings.hpp"

#include "platform/places/settings_places.hpp"

namespace tallisk {

allowed_origins_setting load_settings(const file_path& program_dir,
                                      const std::optional<file_path>& settings_file) {
  return settings_file ? load_allowed_origins_from(*settings_file)
                       : load_allowed_origins(settings_file_places(program_dir));
}

}  // namespace tallisk
