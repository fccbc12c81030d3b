#pragma once

#include <string_view>

#include "platform/files/file_path.hpp"

namespace tallisk {

// Creates the file `path` holding exactly `bytes`. The content is written to a temporary
// file beside it and then moved into place without replacing anything, so the file appears
// whole or not at all, and a file that appeared meanwhile is left alone. Throws
// std::system_error on failure, including when `path` exists.
void write_new_file(const file_path& path, std::string_view bytes);

}  // namespace tallisk
