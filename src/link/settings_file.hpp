#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "link/allowed_origins.hpp"

namespace tallisk {

// A settings file is a few lines; anything larger is not one, and is not read into memory.
inline constexpr std::size_t max_settings_file_size = 64 * 1024;

// Reads the text of a settings file:
//   # comment
//   allowed_origins = https://vemora.com, http://127.0.0.1:8000
// `file` only names the source in problem lines.
allowed_origins_setting parse_settings_file(std::string_view text,
                                            const std::filesystem::path& file);

}  // namespace tallisk
