#pragma once

// Hands balloons from the thread that asks for them (the server thread) to the tray's own
// thread, which owns the notification-area icon they are shown on. The tray thread alone
// calls Shell_NotifyIconW, so adding the icon again after Explorer restarts cannot race a
// balloon; the asking thread waits a bounded time, so a stuck tray cannot freeze it.
// Balloons asked for while there is no icon yet (at start, while Explorer restarts) wait for
// it, a few of them for a few seconds, so that what is said at start is not lost.

#include <windows.h>

#include <chrono>
#include <cstddef>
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
// Posted to the tray's window when a balloon starts waiting for the icon.
inline constexpr UINT balloon_waiting_message = WM_APP + 4;
// The tray window's timer that ends the wait of balloons that waited too long.
inline constexpr UINT_PTR balloon_wait_timer = 0xBA11;

// How many balloons may wait for the icon, and for how long each.
inline constexpr std::size_t max_waiting_balloons = 4;
inline constexpr std::chrono::seconds balloon_icon_wait{10};

// Tray thread: the icon `icon_id` of `window` is shown (or, with `shown` false, is not
// shown now, e.g. while Explorer restarts). Once shown, the balloons waiting for it appear.
void set_balloon_icon(HWND window, UINT icon_id, bool shown);

// Tray thread, on balloon_waiting_message and balloon_wait_timer: shows the waiting balloons
// when the icon is shown; those that waited too long are given up, each with a
// "Notification error" line on standard output.
void show_waiting_balloons();

// Tray thread, as the tray ends: no balloon can be shown any more; the waiting ones are
// given up.
void end_balloon_icon();

// Tray thread, on balloon_request_message: shows the balloon of request `request` on the
// icon, unless its asker has given up waiting.
void show_requested_balloon(WPARAM request);

// Any thread but the tray's: shows `balloon` on the tray icon and returns once Windows has
// taken it; while there is no icon yet, leaves it waiting for the icon and returns. Throws
// std::runtime_error with a readable text when there is no icon and enough balloons wait
// already, the tray has ended, the tray's thread does not answer within `timeout`, or
// Windows refuses the balloon.
void show_balloon(const balloon& balloon, std::chrono::milliseconds timeout);

}  // namespace tallisk::win
