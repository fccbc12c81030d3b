#pragma once

// The bounds every clipboard reader puts on what it reads: so that an owner that is stuck,
// slow or huge costs one failed read, and a huge text costs no more memory than this.

#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace tallisk {

struct clipboard_transfer_limits {
  // How long the owner may take over each answer: the first bytes and every further wait.
  std::chrono::milliseconds answer_timeout;
  // How long a whole transfer may take, however steadily the owner sends.
  std::chrono::milliseconds transfer_timeout;
  // Content beyond this many bytes is not kept: it reads as no text.
  std::size_t max_bytes;
};

inline constexpr clipboard_transfer_limits clipboard_limits{
    // Owners answer within milliseconds; half a second tells a stuck owner from a busy one
    // while holding up the watcher's 0.1 s rhythm only a little.
    .answer_timeout = std::chrono::milliseconds(500),
    // A 16 MiB text arrives in a fraction of this; an owner that trickles for longer is
    // treated like one that does not answer.
    .transfer_timeout = std::chrono::seconds(10),
    // No part code is this long. Larger texts read as no text, which bounds the memory a
    // read takes, and keeps a huge clipboard from costing a copy of itself.
    .max_bytes = std::size_t{16} << 20,
};

// When an answer or a transfer must have come.
using deadline = std::chrono::steady_clock::time_point;

// The failed read of a transfer that ran out of time: the whole transfer's time when it
// has passed (`transfer_over`), else one answer's.
[[noreturn]] inline void throw_transfer_timeout(bool transfer_over,
                                                const clipboard_transfer_limits& limits) {
  if (transfer_over)
    throw std::runtime_error("the clipboard's content did not arrive within " +
                             std::to_string(limits.transfer_timeout.count()) + " ms");
  throw std::runtime_error("the clipboard's owner did not answer within " +
                           std::to_string(limits.answer_timeout.count()) + " ms");
}

}  // namespace tallisk
