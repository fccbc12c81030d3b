#include "platform/clipboard/x11/clipboard_x11_transfer.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace tallisk::x11 {
namespace {

using clock = std::chrono::steady_clock;

struct property_value {
  xcb_atom_t type = XCB_NONE;
  std::uint8_t format = 0;
  std::string bytes;
  // False when the value was larger than asked for: only its beginning is in `bytes`.
  bool complete = true;
};

// Reads and deletes the transfer property. For an INCR owner the deletion is also the
// request for the next chunk.
property_value take_property(x_connection& connection, std::size_t max_bytes) {
  xcb_connection_t* c = connection.get();
  const xcb_atom_t property = connection.atoms().transfer_property;
  // The length counts 32-bit units; one more than the limit needs tells an oversized value.
  const auto units =
      static_cast<std::uint32_t>(std::min<std::size_t>(max_bytes / 4 + 1, UINT32_MAX));
  xcb_generic_error_t* error = nullptr;
  auto reply = connection.checked(
      xcb_get_property_reply(c,
                             xcb_get_property(c, 1, connection.window(), property,
                                              XCB_GET_PROPERTY_TYPE_ANY, 0, units),
                             &error),
      error, "GetProperty");
  property_value value{reply->type, reply->format, {}, reply->bytes_after == 0};
  // The server deletes the property only when it was read to its end.
  if (!value.complete) xcb_delete_property(c, connection.window(), property);
  auto length = xcb_get_property_value_length(reply.get());
  value.bytes.assign(static_cast<const char*>(xcb_get_property_value(reply.get())),
                     static_cast<std::size_t>(std::max(length, 0)));
  return value;
}

// Waits for the owner's SelectionNotify. Returns the property it answered in, XCB_NONE
// when it refused, or nothing when `until` passed first.
std::optional<xcb_atom_t> wait_for_answer(x_connection& connection, xcb_atom_t target,
                                          deadline until) {
  while (auto event = connection.wait_for_event(until)) {
    if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY) continue;
    auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event.get());
    if (notify->requestor == connection.window() &&
        notify->selection == connection.atoms().clipboard && notify->target == target)
      return notify->property;
  }
  return std::nullopt;
}

// Waits until the INCR owner has put the next chunk into the transfer property.
bool wait_for_chunk(x_connection& connection, deadline until) {
  while (auto event = connection.wait_for_event(until)) {
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) continue;
    auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
    if (notify->window == connection.window() &&
        notify->atom == connection.atoms().transfer_property &&
        notify->state == XCB_PROPERTY_NEW_VALUE)
      return true;
  }
  return false;
}

// The size the INCR owner announced: a lower bound of the content's size.
std::size_t announced_size(const property_value& incr) {
  std::uint32_t size = 0;
  if (incr.format == 32 && incr.bytes.size() >= sizeof size)
    std::memcpy(&size, incr.bytes.data(), sizeof size);
  return size;
}

}  // namespace

selection_content convert_clipboard(x_connection& connection, xcb_atom_t target,
                                    const clipboard_transfer_limits& limits) {
  const auto transfer_end = clock::now() + limits.transfer_timeout;
  auto answer_deadline = [&] {
    return std::min<deadline>(clock::now() + limits.answer_timeout, transfer_end);
  };

  const clipboard_atoms& atoms = connection.atoms();
  xcb_convert_selection(connection.get(), connection.window(), atoms.clipboard, target,
                        atoms.transfer_property, XCB_CURRENT_TIME);
  auto answer = wait_for_answer(connection, target, answer_deadline());
  if (!answer) throw_transfer_timeout(clock::now() >= transfer_end, limits);
  if (*answer == XCB_NONE) return {};

  property_value first = take_property(connection, limits.max_bytes);
  if (first.type != atoms.incr) {
    // Asked for in 32-bit units, a value may come up to three bytes beyond the limit whole.
    if (!first.complete || first.bytes.size() > limits.max_bytes)
      return {transfer_status::too_large, first.type, first.format, {}};
    return {transfer_status::received, first.type, first.format, std::move(first.bytes)};
  }

  // INCR: taking the property above asked for the first chunk; a chunk of length zero ends.
  // Content found too large is given up at once rather than taken to its end: every chunk
  // taken asks the owner for the next, so an owner that never ends would otherwise hold the
  // thread busy taking chunks for the whole transfer time. Its leftovers go to a window that
  // is gone.
  auto too_large = [&connection](xcb_atom_t type, std::uint8_t format) {
    connection.abandon_requests();
    return selection_content{transfer_status::too_large, type, format, {}};
  };
  if (announced_size(first) > limits.max_bytes) return too_large(XCB_NONE, 0);
  selection_content content{transfer_status::received, XCB_NONE, 0, {}};
  content.bytes.reserve(announced_size(first));
  for (;;) {
    if (!wait_for_chunk(connection, answer_deadline()))
      throw_transfer_timeout(clock::now() >= transfer_end, limits);
    property_value chunk = take_property(connection, limits.max_bytes);
    if (chunk.complete && chunk.bytes.empty()) break;
    if (!chunk.complete || chunk.bytes.size() > limits.max_bytes - content.bytes.size())
      return too_large(chunk.type, chunk.format);
    content.type = chunk.type;
    content.format = chunk.format;
    content.bytes += chunk.bytes;
  }
  return content;
}

}  // namespace tallisk::x11
