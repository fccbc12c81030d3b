#include <windows.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "log/log.hpp"
#include "platform/tray/tray.hpp"
#include "platform/tray/win/tray_balloon_win.hpp"
#include "platform/tray/win/tray_shell_win.hpp"
#include "platform/win/text_win.hpp"
#include "text/translation.hpp"

namespace tallisk {
namespace {

constexpr UINT tray_icon_id = 1;
constexpr UINT tray_callback_message = WM_APP + 1;
// Posted by refresh_tray_menu: the entries' labels or checks may have changed.
constexpr UINT tray_refresh_message = WM_APP + 3;
constexpr const wchar_t* window_class_name = L"TalliskTrayWindow";
// Menu command numbers: 1 + the entry's index, and this one for quitting.
constexpr UINT quit_command = 0xFFFF;
// A notification area that refuses the icon (Explorer not ready yet, at sign-in) is asked
// again after 1, 2, 4, ... seconds, at most 30 apart, 10 times (about three minutes in all);
// after that, when Explorer says it has started.
constexpr UINT_PTR add_icon_timer = 1;
constexpr std::chrono::milliseconds first_add_retry{1000};
constexpr std::chrono::milliseconds longest_add_retry{30000};
constexpr int add_retries = 10;

// An icon loaded from a file is the program's to destroy; the system's shared icon is not.
struct icon_deleter {
  bool owned = false;
  void operator()(HICON icon) const {
    if (owned) DestroyIcon(icon);
  }
};
using icon_handle = std::unique_ptr<std::remove_pointer_t<HICON>, icon_deleter>;

// The notification area's icon size at the DPI of `window`'s screen: the program is aware of
// each screen's DPI, so Windows does not scale the icon for it. GetSystemMetricsForDpi is
// Windows 10 1607's; before it, the system's one size.
int tray_icon_size(HWND window) {
  using metrics_for_dpi = int(WINAPI*)(int, UINT);
  using dpi_for_window = UINT(WINAPI*)(HWND);
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  const auto metrics = reinterpret_cast<metrics_for_dpi>(
      reinterpret_cast<void (*)()>(GetProcAddress(user32, "GetSystemMetricsForDpi")));
  const auto dpi = reinterpret_cast<dpi_for_window>(
      reinterpret_cast<void (*)()>(GetProcAddress(user32, "GetDpiForWindow")));
  if (metrics && dpi && window) return metrics(SM_CXSMICON, dpi(window));
  return GetSystemMetrics(SM_CXSMICON);
}

icon_handle load_tray_icon(const std::optional<file_path>& icon_file, int size) {
  if (icon_file) {
    // The size closest in the file, scaled down (or up) to `size`.
    const std::wstring name = win::wide_from_utf8(icon_file->string());
    HANDLE loaded = LoadImageW(nullptr, name.c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE);
    if (loaded) return icon_handle(static_cast<HICON>(loaded), icon_deleter{true});
    log_line("cannot use the icon " + icon_file->string() + ": " + win::error_text(GetLastError()) +
             "; showing the default icon");
  }
  return icon_handle(LoadIconW(nullptr, IDI_APPLICATION), icon_deleter{false});
}

struct menu_deleter {
  void operator()(HMENU menu) const { DestroyMenu(menu); }
};
using menu_handle = std::unique_ptr<std::remove_pointer_t<HMENU>, menu_deleter>;

// Everything the tray's window procedure works with; it lives on the tray's thread.
struct tray_state {
  HWND window = nullptr;
  std::optional<file_path> icon_file;
  icon_handle icon;
  // The size `icon` was loaded at, for the DPI of the tray's screen.
  int icon_size = 0;
  std::wstring tooltip;
  std::vector<menu_entry> menu;
  std::function<void()> quit;
  // Broadcast by Explorer when it (re)starts: every icon must be added again.
  UINT taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");
  bool menu_open = false;
  // Retries of adding the icon since it was last shown or Explorer last started.
  int add_retries_done = 0;
  // The menu while it is shown, so that a refresh can redraw its entries.
  HMENU open_menu = nullptr;
};

// The tray's window, for refresh_tray_menu on other threads; null while there is none.
std::atomic<HWND> refresh_window{nullptr};

UINT entry_flags(const menu_entry& entry) {
  UINT flags = MF_STRING;
  if (!entry.enabled) flags |= MF_GRAYED;
  if (entry.checked && entry.checked()) flags |= MF_CHECKED;
  return flags;
}

// Draws the entries of the shown menu as they are now.
void refresh_open_menu(const tray_state& tray) {
  if (!tray.open_menu) return;
  for (UINT i = 0; i < tray.menu.size(); ++i)
    ModifyMenuW(tray.open_menu, i + 1, MF_BYCOMMAND | entry_flags(tray.menu[i]), i + 1,
                win::wide_from_utf8(label_now(tray.menu[i])).c_str());
}

NOTIFYICONDATAW icon_data(const tray_state& tray) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = tray.window;
  data.uID = tray_icon_id;
  return data;
}

void add_icon(tray_state& tray) {
  NOTIFYICONDATAW data = icon_data(tray);
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
  data.uCallbackMessage = tray_callback_message;
  data.hIcon = tray.icon.get();
  const std::wstring tip = win::fit_buffer(tray.tooltip, std::size(data.szTip));
  tip.copy(data.szTip, tip.size());
  // An add that timed out may still have taken effect: then the icon can be modified.
  const bool shown =
      win::shell_notify_icon(NIM_ADD, &data) || win::shell_notify_icon(NIM_MODIFY, &data);
  const DWORD error = shown ? 0 : GetLastError();
  if (shown) {
    // Without it, the icon sends the old messages, and the menu would not open.
    data.uVersion = NOTIFYICON_VERSION_4;
    win::shell_notify_icon(NIM_SETVERSION, &data);
    KillTimer(tray.window, add_icon_timer);
    tray.add_retries_done = 0;
  } else if (tray.add_retries_done < add_retries) {
    const auto wait = std::min(first_add_retry * (1 << tray.add_retries_done), longest_add_retry);
    ++tray.add_retries_done;
    log_line("the notification area refused the icon: " + win::error_text(error) +
             "; trying again in " + std::to_string(wait.count() / 1000) + " s");
    SetTimer(tray.window, add_icon_timer, static_cast<UINT>(wait.count()), nullptr);
  } else {
    KillTimer(tray.window, add_icon_timer);
    log_line("the notification area refused the icon: " + win::error_text(error) +
             "; it is added when Explorer starts");
  }
  win::set_balloon_icon(tray.window, tray_icon_id, shown);
}

// Loads the icon again when the screen's DPI has changed its size, and shows it.
void fit_icon_to_dpi(tray_state& tray) {
  const int size = tray_icon_size(tray.window);
  if (size == tray.icon_size) return;
  tray.icon = load_tray_icon(tray.icon_file, size);
  tray.icon_size = size;
  NOTIFYICONDATAW data = icon_data(tray);
  data.uFlags = NIF_ICON;
  data.hIcon = tray.icon.get();
  win::shell_notify_icon(NIM_MODIFY, &data);
}

// Takes the icon away first, so that no dead icon stays in the notification area.
void quit_from_tray(const tray_state& tray) {
  win::set_balloon_icon(tray.window, tray_icon_id, false);
  NOTIFYICONDATAW data = icon_data(tray);
  win::shell_notify_icon(NIM_DELETE, &data);
  tray.quit();
}

void run_menu_command(const tray_state& tray, UINT command) {
  if (command == quit_command) {
    quit_from_tray(tray);
  } else if (command >= 1 && command <= tray.menu.size() && tray.menu[command - 1].enabled &&
             tray.menu[command - 1].on_click) {
    try {
      tray.menu[command - 1].on_click();
    } catch (const std::exception& failure) {
      log_line(std::string("the menu command failed: ") + failure.what());
    }
  }
}

void show_menu(tray_state& tray, POINT anchor) {
  // The menu runs a message loop of its own: a second click must not open another.
  if (tray.menu_open) return;
  struct open_while_shown {
    bool& open;
    explicit open_while_shown(bool& flag) : open(flag) { open = true; }
    ~open_while_shown() { open = false; }
  } const menu_shown(tray.menu_open);

  const menu_handle menu(CreatePopupMenu());
  if (!menu) return;
  // Labels and checks are read now, each time the menu opens.
  for (UINT i = 0; i < tray.menu.size(); ++i)
    AppendMenuW(menu.get(), entry_flags(tray.menu[i]), i + 1,
                win::wide_from_utf8(label_now(tray.menu[i])).c_str());
  if (!tray.menu.empty()) AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu.get(), MF_STRING, quit_command, win::wide_from_utf8(tr("Quit Tallisk")).c_str());

  // Without the foreground the menu would not close when the user clicks elsewhere.
  SetForegroundWindow(tray.window);
  tray.open_menu = menu.get();
  // A right-to-left language reads the menu from the right: its checks and text on that side,
  // and the menu opening leftwards from the pointer.
  const UINT alignment = right_to_left()                          ? TPM_LAYOUTRTL | TPM_RIGHTALIGN
                         : GetSystemMetrics(SM_MENUDROPALIGNMENT) ? TPM_RIGHTALIGN
                                                                  : TPM_LEFTALIGN;
  const UINT command = static_cast<UINT>(TrackPopupMenuEx(
      menu.get(), alignment | TPM_BOTTOMALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY,
      anchor.x, anchor.y, tray.window, nullptr));
  tray.open_menu = nullptr;
  // Lets the menu close properly the next time the user clicks away from it.
  PostMessageW(tray.window, WM_NULL, 0, 0);
  run_menu_command(tray, command);
}

LRESULT CALLBACK tray_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* tray = static_cast<tray_state*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(tray));
  }
  auto* tray = reinterpret_cast<tray_state*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!tray) return DefWindowProcW(window, message, wparam, lparam);

  if (message == tray->taskbar_created && message != 0) {
    tray->add_retries_done = 0;
    add_icon(*tray);
    return 0;
  }
  switch (message) {
    case tray_callback_message:
      // With NOTIFYICON_VERSION_4 a right-click brings WM_RBUTTONUP and then WM_CONTEXTMENU
      // (the keyboard only the latter): the menu opens on WM_CONTEXTMENU, not on the button.
      // A left click (NIN_SELECT) or Enter on the icon (NIN_KEYSELECT) opens it as well:
      // Tallisk has no window to show instead.
      switch (LOWORD(lparam)) {
        case WM_CONTEXTMENU:
        case NIN_SELECT:
        case NIN_KEYSELECT: show_menu(*tray, {GET_X_LPARAM(wparam), GET_Y_LPARAM(wparam)}); break;
        default: break;
      }
      return 0;
    case tray_refresh_message: refresh_open_menu(*tray); return 0;
    case WM_DPICHANGED:
    case WM_DISPLAYCHANGE:
    case WM_SETTINGCHANGE: fit_icon_to_dpi(*tray); return 0;
    case win::balloon_request_message: win::show_requested_balloon(wparam); return 0;
    case win::balloon_waiting_message: win::show_waiting_balloons(); return 0;
    case WM_TIMER:
      if (wparam == win::balloon_wait_timer) win::show_waiting_balloons();
      if (wparam == add_icon_timer) add_icon(*tray);
      return 0;
    case WM_CLOSE:
      // What "taskkill" without /F sends: the polite way to ask the program to quit.
      quit_from_tray(*tray);
      return 0;
    default: return DefWindowProcW(window, message, wparam, lparam);
  }
}

HWND create_tray_window(tray_state& tray) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = tray_window_procedure;
  window_class.hInstance = instance;
  window_class.lpszClassName = window_class_name;
  if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    return nullptr;
  // A top-level window that is never shown: message-only windows do not get the
  // TaskbarCreated broadcast.
  return CreateWindowExW(0, window_class_name, L"Tallisk", WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                         nullptr, instance, &tray);
}

}  // namespace

void refresh_tray_menu() {
  if (HWND window = refresh_window.load()) PostMessageW(window, tray_refresh_message, 0, 0);
}

void run_tray_icon(const std::optional<file_path>& icon_file, const std::string& tooltip,
                   const std::vector<menu_entry>& menu, std::function<void()> quit,
                   const tray_extras&) {
  tray_state tray{
      .icon_file = icon_file,
      .icon = icon_handle(nullptr, icon_deleter{}),
      .tooltip = win::wide_from_utf8(tooltip),
      .menu = menu,
      .quit = std::move(quit),
  };
  tray.window = create_tray_window(tray);
  tray.icon_size = tray_icon_size(tray.window);
  tray.icon = load_tray_icon(icon_file, tray.icon_size);
  if (!tray.window) {
    log_line("cannot create the tray's window: " + win::error_text(GetLastError()));
    win::end_balloon_icon();
  } else {
    // Explorer runs unelevated; an elevated copy of the program must still hear it restart.
    ChangeWindowMessageFilterEx(tray.window, tray.taskbar_created, MSGFLT_ALLOW, nullptr);
    add_icon(tray);
    refresh_window = tray.window;
  }

  // Without a window this only waits, so that the rest of the program goes on.
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  win::end_balloon_icon();
  refresh_window = nullptr;
  if (tray.window) {
    NOTIFYICONDATAW data = icon_data(tray);
    win::shell_notify_icon(NIM_DELETE, &data);
    DestroyWindow(tray.window);
  }
}

}  // namespace tallisk
