#include "clipboard/clipboard_monitor.hpp"

#include <chrono>
#include <exception>
#include <thread>

#include "clipboard/part_code.hpp"
#include "link/link_messages.hpp"
#include "platform/clipboard.hpp"

namespace tallisk {
namespace {

constexpr auto clipboard_poll_interval = std::chrono::milliseconds(100);

}  // namespace

void clipboard_first_read(std::u32string& last_clipboard, shared_clipboard_text& last_read) {
  try {
    shared_clipboard_text text = read_clipboard_text();
    last_clipboard = trim_clipboard_text(*text);
    last_read = std::move(text);
  } catch (const std::exception&) {
    last_clipboard.clear();
  }
}

void clipboard_poll(std::u32string& last_clipboard, shared_clipboard_text& last_read,
                    message_queue& message_queue) {
  try {
    shared_clipboard_text text = read_clipboard_text();
    // The very text compared and recorded last time: nothing can have changed.
    if (text == last_read) return;
    std::u32string_view current_clipboard = trim_clipboard_text(*text);
    const bool changed = current_clipboard != last_clipboard;
    if (changed) last_clipboard = current_clipboard;
    last_read = text;
    if (changed && is_part_code(current_clipboard)) {
      message_queue.put(build_check_and_insert(current_clipboard));
    }
  } catch (const std::exception&) {
    // A failed read (the clipboard held by another program, an owner that does not answer)
    // ends this poll only; the next one compares with the last text actually seen.
  }
}

void clipboard_monitor(std::u32string& last_clipboard, message_queue& message_queue) {
  shared_clipboard_text last_read;
  clipboard_first_read(last_clipboard, last_read);
  for (;;) {
    std::this_thread::sleep_for(clipboard_poll_interval);
    clipboard_poll(last_clipboard, last_read, message_queue);
  }
}

}  // namespace tallisk
