#pragma once

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "platform/files/file_path.hpp"

namespace tallisk {

// The few file operations the program needs, on paths as this desktop spells them.

enum class file_kind {
  missing,  // nothing there
  regular,  // a file with bytes in it
  other,    // a folder, a device, or something that cannot be examined
};

// What is at `path`, a symbolic link followed to what it names.
file_kind kind_of_file(const file_path& path);

// Whether anything is at `path` itself, even a symbolic link that names nothing.
bool anything_at(const file_path& path);

// Gives the file `from` the name `to`, replacing a file of that name. False when it cannot.
bool rename_file(const file_path& from, const file_path& to);

// Gives `to` a copy of the file `from` (replacing a file of that name), then empties `from`:
// for a file that another program holds open so that it cannot be renamed. False when it
// cannot.
bool copy_and_empty_file(const file_path& from, const file_path& to);

// Removes the file at `path`. False when it cannot, or when there is none.
bool remove_file(const file_path& path);

struct file_closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using file_stream = std::unique_ptr<std::FILE, file_closer>;

// What open_for_appending throws when `path` names something other than a regular file (a
// FIFO, a device, a folder): writing there could wait for ever or feed a reader that is not
// a file, so it is refused without a byte written.
class not_a_regular_file : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Opens `path` to add bytes at its end, creating the file and the folders above it that are
// missing. Others may read, rename and remove the file while it is open. Not inherited by
// programs this one starts. The opening never waits. Throws not_a_regular_file, or
// std::system_error when it cannot open the file.
file_stream open_for_appending(const file_path& path);

}  // namespace tallisk
