#pragma once

// The tray's one way to the notification area, Shell_NotifyIconW, through which a test can
// stand in for a notification area that is not ready (at sign-in) or answers late.

#include <windows.h>
#include <shellapi.h>

namespace tallisk::win {

using shell_notify_icon_function = BOOL (*)(DWORD message, PNOTIFYICONDATAW data);

// Calls the function set last, or Shell_NotifyIconW.
BOOL shell_notify_icon(DWORD message, PNOTIFYICONDATAW data);

// For tests: `function` takes Shell_NotifyIconW's place; nullptr gives it back. Set while
// no tray runs.
void set_shell_notify_icon(shell_notify_icon_function function);

}  // namespace tallisk::win
