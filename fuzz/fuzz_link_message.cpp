// The page-message reader: whatever a page sends, a request that comes out holds valid
// UTF-8 only, so that no notification can show (or a D-Bus call refuse) broken text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "link/link_messages.hpp"
#include "text/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the frame type, so the corpus can hold both kinds of message.
  const auto frame = (data[0] & 1) != 0 ? tallisk::link_frame::binary : tallisk::link_frame::text;
  const std::string_view message(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto request = tallisk::read_link_message(message, frame);
  if (!request) return 0;
  if (!tallisk::is_valid_utf8(request->title) || !tallisk::is_valid_utf8(request->msg))
    std::abort();
  // A raw NUL byte has no place in UTF-8 JSON text (inside a string it must be escaped), so
  // a text message holding one is never read.
  if (frame == tallisk::link_frame::text && message.find('\0') != std::string_view::npos)
    std::abort();
  return 0;
}
