#pragma once

// Hands balloons from the thread that asks for them (the server thread) to the tray's own
// thread, which owns the notification-area icon they are shown on. The tray thread alone
// calls Shell_NotifyIconW, so adding the icon again after Explorer restarts cannot race a
// balloon; the asking thread waits a bounded time, so a stuck tray cannot freeze it.

#include <windows.h>

#include <chrono>
#include <string>

namespace tallisk::win {

struct balloon {
  std::wstring title;
  std::wstring text;
  // NIIF_* flags: the picture, and NIIF_NOSOUND for a silent one.
  DWORD flags = NIIF_INFO;
};

// Sent to the tray's window, with the request's number as wParam.
inline constexpr UINT balloon_request_message = WM_APP + 2;

// Tray thread: the icon `icon_id` of `window` is shown (or, with `shown` false, is not
// shown now, e.g. while Explorer restarts).
void set_balloon_icon(HWND window, UINT icon_id, bool shown);

// Tray thread, on balloon_request_message: shows the balloon of request `request` on the
// icon, unless its asker has given up waiting.
void show_requested_balloon(WPARAM request);

// Any thread but the tray's: shows `balloon` on the tray icon and returns once Windows has
// taken it. Throws std::runtime_error with a readable text when there is no icon yet, the
// tray's thread does not answer within `timeout`, or Windows refuses the balloon.
void show_balloon(const balloon& balloon, std::chrono::milliseconds timeout);

}  // namespace tallisk::win
