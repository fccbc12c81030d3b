#include "platform/settings_places.hpp"

namespace tallisk {

std::vector<std::filesystem::path> settings_file_places(const std::filesystem::path& program_dir) {
  // Windows users expect a program's settings beside the program.
  if (program_dir.empty()) return {};
  return {program_dir / settings_file_name};
}

}  // namespace tallisk
