#pragma once

// Taking in what a Wayland selection's owner writes into a pipe.

#include <chrono>
#include <cstddef>
#include <string>

#include "platform/clipboard/reader/clipboard_limits.hpp"
#include "platform/posix/unique_fd.hpp"

namespace tallisk::wayland {

enum class transfer_status { received, too_large };

struct pipe_content {
  transfer_status status = transfer_status::received;
  // Empty unless received.
  std::string bytes;
};

// Reads the pipe's read end, which must be non-blocking, until the owner closes its write
// end. Content beyond the limit ends the read at once (the owner then sees its pipe
// closed). Throws std::runtime_error when the owner does not write in time or the pipe
// fails.
pipe_content read_pipe(const unique_fd& read_end, const clipboard_transfer_limits& limits);

}  // namespace tallisk::wayland
