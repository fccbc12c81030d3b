#pragma once

#include <optional>

#include "link/allowed_origins.hpp"
#include "platform/files/file_path.hpp"

namespace tallisk {

// The allowed origins the program uses: an administrator's policy when one is set (the
// computer's, then the user's), which wins over every file; else from `settings_file` when
// the command line names one (--config); else from the first settings file of this
// desktop's usual places, one of them beside the program in `program_dir` (empty: unknown);
// else the default.
allowed_origins_setting load_settings(const file_path& program_dir,
                                      const std::optional<file_path>& settings_file);

// The allowed origins of the machine, shared by every user: the computer's policy, else the
// first of the machine's settings files (never one user's), else the default.
allowed_origins_setting load_machine_settings(const file_path& program_dir);

}  // namespace tallisk
