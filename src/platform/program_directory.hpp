#pragma once

#include <filesystem>

namespace tallisk {

// The absolute directory that holds the running program file.
std::filesystem::path program_directory();

}  // namespace tallisk
