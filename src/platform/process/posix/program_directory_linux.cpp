#include <filesystem>

#include "platform/process/program_directory.hpp"

namespace tallisk {

file_path program_directory() {
  // /proc/self/exe names the program file itself, whatever directory it was started from.
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

}  // namespace tallisk
