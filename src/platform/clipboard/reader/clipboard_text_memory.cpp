#include "platform/clipboard/reader/clipboard_text_memory.hpp"

#include <cstddef>

#include "platform/process/free_memory.hpp"

namespace tallisk {
namespace {

// Smaller texts are not worth a pass over the heap: the allocator reuses their memory.
constexpr std::size_t large_text_bytes = std::size_t{1} << 20;

struct drop_text {
  void operator()(const std::string* text) const {
    const bool large = text->capacity() >= large_text_bytes;
    delete text;
    if (large) return_free_memory();
  }
};

}  // namespace

shared_clipboard_text share_clipboard_text(std::string utf8) {
  const bool large = utf8.capacity() >= large_text_bytes;
  // A transfer's buffer grows ahead of its content; kept for as long as the text sits on
  // the clipboard, the text holds no more than itself.
  if (large && utf8.capacity() - utf8.size() > utf8.size() / 8) utf8.shrink_to_fit();
  shared_clipboard_text text(new const std::string(std::move(utf8)), drop_text{});
  // The transfer that brought a large text left its pieces free in the heap.
  if (large) return_free_memory();
  return text;
}

}  // namespace tallisk
