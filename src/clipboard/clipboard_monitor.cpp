#include "clipboard/clipboard_monitor.hpp"

#include <chrono>
#include <exception>
#include <thread>
#include <utility>

#include "clipboard/part_code.hpp"
#include "link/link_messages.hpp"
#include "platform/clipboard/clipboard.hpp"

namespace tallisk {
namespace {

constexpr auto clipboard_poll_interval = std::chrono::milliseconds(100);

}  // namespace

kept_clipboard_text::kept_clipboard_text(shared_clipboard_text text)
    : text_(std::move(text)), trimmed_(trim_clipboard_text(*text_)) {}

void clipboard_first_read(kept_clipboard_text& last_clipboard) {
  try {
    last_clipboard = kept_clipboard_text(read_clipboard_text());
  } catch (const std::exception&) {
    last_clipboard = kept_clipboard_text();
  }
}

void clipboard_poll(kept_clipboard_text& last_clipboard, message_queue& message_queue) {
  try {
    shared_clipboard_text text = read_clipboard_text();
    // The very text compared and recorded last time: nothing can have changed.
    if (text == last_clipboard.as_read()) return;
    kept_clipboard_text current_clipboard(std::move(text));
    // Well-formed UTF-8 is equal exactly when its code points are.
    const bool changed = current_clipboard.trimmed() != last_clipboard.trimmed();
    // Kept even when unchanged once trimmed, so that the old text is let go.
    last_clipboard = std::move(current_clipboard);
    if (changed && is_part_code(last_clipboard.trimmed())) {
      message_queue.put(build_check_and_insert(last_clipboard.trimmed()));
    }
  } catch (const std::exception&) {
    // A failed read (the clipboard held by another program, an owner that does not answer)
    // ends this poll only; the next one compares with the last text actually seen.
  }
}

void clipboard_monitor(kept_clipboard_text& last_clipboard, message_queue& message_queue) {
  clipboard_first_read(last_clipboard);
  for (;;) {
    std::this_thread::sleep_for(clipboard_poll_interval);
    clipboard_poll(last_clipboard, message_queue);
  }
}

}  // namespace tallisk
