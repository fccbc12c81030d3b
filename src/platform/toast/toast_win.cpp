#include <windows.h>
#include <shellapi.h>

#include <chrono>

#include "platform/toast/toast.hpp"
#include "platform/tray/win/tray_balloon_win.hpp"
#include "platform/win/text_win.hpp"

namespace tallisk {
namespace {

// How long the server thread may wait for the tray's thread before it gives the
// notification up: long enough for a busy Explorer, short enough that pages barely notice.
constexpr std::chrono::milliseconds tray_answer_timeout{2000};

}  // namespace

// A balloon on the tray icon, which Windows 10 and 11 show as a toast labelled with the
// exe's FileDescription ("Tallisk"): no toast identity has to be registered, and it needs
// nothing that mingw or a plain copied exe lacks. Windows decides how long it stays; it
// plays the notification sound once, unless the user has muted notifications.
void show_toast(const toast& toast) {
  win::balloon balloon{
      .title = win::wide_from_utf8(toast.title),
      .text = win::wide_from_utf8(toast.body),
      .flags = static_cast<DWORD>(toast.is_error ? NIIF_WARNING : NIIF_INFO),
  };
  if (toast.sound == toast_sound::silent) balloon.flags |= NIIF_NOSOUND;
  win::show_balloon(balloon, tray_answer_timeout);
}

}  // namespace tallisk
