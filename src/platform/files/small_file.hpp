#pragma once

#include <cstddef>
#include <string>

#include "platform/files/file_path.hpp"

namespace tallisk {

enum class small_file_status { read, missing, not_a_regular_file, failed };

struct small_file {
  small_file_status status = small_file_status::failed;
  // The first bytes of the file, at most `limit` + 1 of them, so that a caller can tell a
  // file larger than `limit` from one exactly that large.
  std::string bytes;
  // Why the file could not be opened or read, for `failed`.
  std::string error;
};

// Reads a small file that a person keeps, such as the settings file. The file is opened
// first, without waiting (a FIFO or a device put at the path cannot block the open), and
// what was opened is then examined: anything but a regular file is refused unread. So no
// swap of the file between a look and the open can make the program wait or read the
// wrong thing. A symbolic link to a regular file is followed, as a person expects.
small_file read_small_file(const file_path& path, std::size_t limit);

}  // namespace tallisk
