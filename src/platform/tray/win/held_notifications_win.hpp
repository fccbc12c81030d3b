#pragma once

// Whether Windows holds notifications back now (a full-screen program, a presentation, the
// screen locked; Focus Assist's automatic rules follow these), said once in the log while it
// lasts, so that a reader of the log knows why a balloon was not seen.

#include <windows.h>
#include <shellapi.h>

#include <optional>
#include <string>

namespace tallisk::win {

class held_notifications_note {
 public:
  // The log line to write for `state`, as a balloon is shown: one when Windows starts holding
  // notifications back, or holds them back for another reason; none while it stays so, or
  // while it shows them.
  std::optional<std::string> line_for(QUERY_USER_NOTIFICATION_STATE state);

 private:
  std::optional<QUERY_USER_NOTIFICATION_STATE> said_;
};

// Tray thread, as a balloon is shown: asks Windows and logs what line_for says.
void note_held_notifications();

}  // namespace tallisk::win
