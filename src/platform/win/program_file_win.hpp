#pragma once

#include <string>

namespace tallisk::win {

// The full path of the running program file, as Windows names it. Throws
// std::runtime_error when Windows cannot say.
std::wstring program_file();

}  // namespace tallisk::win
