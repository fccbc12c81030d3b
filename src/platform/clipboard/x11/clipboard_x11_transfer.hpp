#pragma once

// One conversion of the CLIPBOARD selection, as the owner's answer comes: whole, or in
// chunks by the INCR protocol when it is large.

#include <xcb/xcb.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/clipboard/reader/clipboard_limits.hpp"
#include "platform/clipboard/x11/clipboard_x11_connection.hpp"

namespace tallisk::x11 {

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
// found larger than the limit is given up at once (the connection's requests abandoned),
// so that an owner sending without end costs no more than the limit's worth of chunks. Throws
// std::runtime_error when the owner does not answer in time, desktop_unavailable when the
// connection breaks.
selection_content convert_clipboard(x_connection& connection, xcb_atom_t target,
                                    const clipboard_transfer_limits& limits);

}  // namespace tallisk::x11
