#pragma once

#include <string_view>

#include "link/message_queue.hpp"
#include "platform/clipboard/clipboard.hpp"

namespace tallisk {

// The clipboard text last seen, trimmed: a range of the text as read, which it keeps alive.
// A large text is so held once, in UTF-8, and never copied or widened.
class kept_clipboard_text {
 public:
  kept_clipboard_text() = default;
  // Keeps `text` and its trimmed range.
  explicit kept_clipboard_text(shared_clipboard_text text);

  // The text as read (null before any successful read).
  const shared_clipboard_text& as_read() const { return text_; }
  // Its trimmed range; empty before any successful read.
  std::string_view trimmed() const { return trimmed_; }

 private:
  shared_clipboard_text text_;
  std::string_view trimmed_;
};

// The clipboard thread's work: reads the clipboard every 0.1 s and puts the
// "check_and_insert" text of each newly copied part code on `message_queue`. Never returns.
[[noreturn]] void clipboard_monitor(kept_clipboard_text& last_clipboard,
                                    message_queue& message_queue);

// The first read, which only records what the clipboard holds at start; a failed one
// records an empty clipboard.
void clipboard_first_read(kept_clipboard_text& last_clipboard);

// One poll after the sleep: read, compare with `last_clipboard`, record, queue. While the
// clipboard is unchanged the read hands out the very text kept, which then needs no look at
// all. A failure ends the poll silently.
void clipboard_poll(kept_clipboard_text& last_clipboard, message_queue& message_queue);

}  // namespace tallisk
