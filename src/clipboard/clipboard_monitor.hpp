#pragma once

#include <string>

#include "link/message_queue.hpp"
#include "platform/clipboard.hpp"

namespace tallisk {

// The clipboard thread's work: reads the clipboard every 0.1 s and puts the
// "check_and_insert" text of each newly copied part code on `message_queue`. Never returns.
[[noreturn]] void clipboard_monitor(std::u32string& last_clipboard,
                                    message_queue& message_queue);

// The first read, which only records what the clipboard holds at start. `last_read` keeps
// the text as read: while the clipboard is unchanged, later reads hand out that same text,
// which then needs no look at all.
void clipboard_first_read(std::u32string& last_clipboard, shared_clipboard_text& last_read);

// One poll after the sleep: read, compare with `last_clipboard`, record, queue.
// A failure ends the poll silently.
void clipboard_poll(std::u32string& last_clipboard, shared_clipboard_text& last_read,
                    message_queue& message_queue);

}  // namespace tallisk
