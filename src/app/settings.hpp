#pragma once

#include <optional>

#include "link/allowed_origins.hpp"
#include "platform/files/file_path.hpp"

namespace tallisk {

// The allowed origins the program uses: from `settings_file` when the command line names
// one (--config), else from the first settings file of this desktop's usual places, one of
// them beside the program in `program_dir` (empty: unknown), else the default.
allowed_origins_setting load_settings(const file_path& program_dir,
                                      const std::optional<file_path>& settings_file);

}  // namespace tallisk
