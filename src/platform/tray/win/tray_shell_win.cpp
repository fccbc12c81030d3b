#include "platform/tray/win/tray_shell_win.hpp"

#include <atomic>

namespace tallisk::win {
namespace {

std::atomic<shell_notify_icon_function> shell_notify_icon_in_use{nullptr};

}  // namespace

BOOL shell_notify_icon(DWORD message, PNOTIFYICONDATAW data) {
  const shell_notify_icon_function function = shell_notify_icon_in_use.load();
  return function ? function(message, data) : Shell_NotifyIconW(message, data);
}

void set_shell_notify_icon(shell_notify_icon_function function) {
  shell_notify_icon_in_use = function;
}

}  // namespace tallisk::win
