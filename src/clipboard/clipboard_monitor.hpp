#pragma once

#include <string>

#include "link/message_queue.hpp"

namespace tallisk {

// The clipboard thread's work: reads the clipboard every 0.1 s and puts the
// "check_and_insert" text of each newly copied part code on `message_queue`. Never returns.
[[noreturn]] void clipboard_monitor(std::u32string& last_clipboard,
                                    message_queue& message_queue);

// The first read, which only records what the clipboard holds at start.
void clipboard_first_read(std::u32string& last_clipboard);

// One poll after the sleep: read, compare with `last_clipboard`, record, queue.
// A failure ends the poll silently.
void clipboard_poll(std::u32string& last_clipboard, message_queue& message_queue);

}  // namespace tallisk
