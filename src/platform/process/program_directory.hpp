#pragma once

#include "platform/files/file_path.hpp"

namespace tallisk {

// The absolute directory that holds the running program file.
file_path program_directory();

}  // namespace tallisk
