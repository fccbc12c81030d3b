#include "platform/program_directory.hpp"

namespace tallisk {

std::filesystem::path program_directory() {
  // /proc/self/exe names the program file itself, whatever directory it was started from.
  return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

}  // namespace tallisk
