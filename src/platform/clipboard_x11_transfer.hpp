#pragma once

// One conversion of the CLIPBOARD selection, as the owner's answer comes: whole, or in
// chunks by the INCR protocol when it is large.

#include <xcb/xcb.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/clipboard_x11_connection.hpp"

namespace tallisk::x11 {

struct transfer_limits {
  // How long the owner may take over each answer: the first one and every INCR chunk.
  std::chrono::milliseconds answer_timeout;
  // How long a whole transfer may take, however steadily the owner sends.
  std::chrono::milliseconds transfer_timeout;
  // Content beyond this many bytes is not kept.
  std::size_t max_bytes;
};

enum class transfer_status { received, refused, too_large };

struct selection_content {
  transfer_status status = transfer_status::refused;
  xcb_atom_t type = XCB_NONE;
  // 8, 16 or 32: the size in bits of the units in `bytes`, which are in this machine's order.
  std::uint8_t format = 0;
  // Empty unless received.
  std::string bytes;
};

// Asks CLIPBOARD's owner for its content as `target` and collects the answer. Content
// larger than the limit is still taken to its end, so that the owner finishes the
// transfer, but is not kept. Throws std::runtime_error when the owner does not answer in
// time, display_unavailable when the connection breaks.
selection_content convert_clipboard(x_connection& connection, xcb_atom_t target,
                                  const transfer_limits& limits);

}  // namespace tallisk::x11
