#include "platform/tray/win/held_notifications_win.hpp"

#include "log/log.hpp"

namespace tallisk::win {
namespace {

// Why Windows holds notifications back, for the log; nothing when it shows them.
std::optional<std::string> reason_held(QUERY_USER_NOTIFICATION_STATE state) {
  switch (state) {
    case QUNS_NOT_PRESENT: return "the screen is locked or the screen saver runs";
    case QUNS_BUSY: return "a program runs full-screen";
    case QUNS_RUNNING_D3D_FULL_SCREEN: return "a full-screen game or video runs";
    case QUNS_PRESENTATION_MODE: return "presentation mode is on";
    case QUNS_QUIET_TIME: return "it is the quiet time after Windows was set up";
    case QUNS_APP: return "a full-screen app runs";
    case QUNS_ACCEPTS_NOTIFICATIONS:
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<std::string> held_notifications_note::line_for(QUERY_USER_NOTIFICATION_STATE state) {
  const std::optional<std::string> reason = reason_held(state);
  if (!reason) {
    said_.reset();
    return std::nullopt;
  }
  if (said_ == state) return std::nullopt;
  said_ = state;
  return "Windows holds notifications back now (" + *reason +
         "): they wait in the notification centre";
}

void note_held_notifications() {
  static held_notifications_note note;
  QUERY_USER_NOTIFICATION_STATE state{};
  if (FAILED(SHQueryUserNotificationState(&state))) return;
  if (const auto line = note.line_for(state)) log_line(*line);
}

}  // namespace tallisk::win
