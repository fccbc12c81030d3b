// show_toast and the tray behind it, against Wine's own notification area and messages.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "notify/show_notification.hpp"
#include "platform/toast/toast.hpp"
#include "platform/tray/tray.hpp"
#include "platform/tray/win/held_notifications_win.hpp"
#include "platform/tray/win/tray_balloon_win.hpp"
#include "platform/tray/win/tray_shell_win.hpp"

namespace tallisk {
namespace {

using namespace std::chrono_literals;

const toast example_toast{.app_id = "Tallisk", .title = "Title", .body = "Body"};

std::string failure_of(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::runtime_error& failure) {
    return failure.what();
  }
  return "";
}

// What show_notification writes to standard output while `call` runs.
std::string standard_output_of(const std::function<void()>& call) {
  testing::internal::CaptureStdout();
  call();
  return testing::internal::GetCapturedStdout();
}

// A window on a thread of its own that handles messages, or stops handling them while
// `stuck` is set, as a tray thread caught in a long call would.
class window_thread {
 public:
  window_thread() {
    std::promise<HWND> created;
    auto window = created.get_future();
    thread_ = std::thread([this, &created] {
      HWND w = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                               nullptr);
      SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&procedure));
      thread_id_ = GetCurrentThreadId();
      created.set_value(w);
      MSG message;
      for (;;) {
        // Sent messages are handled inside GetMessageW: a stuck thread does not call it.
        parked_ = stuck_.load();
        while (stuck_) std::this_thread::sleep_for(10ms);
        if (GetMessageW(&message, nullptr, 0, 0) <= 0) break;
        DispatchMessageW(&message);
      }
      DestroyWindow(w);
    });
    window_ = window.get();
  }
  ~window_thread() {
    stuck_ = false;
    PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
    thread_.join();
  }
  HWND window() const { return window_; }
  void set_stuck() {
    stuck_ = true;
    PostMessageW(window_, WM_NULL, 0, 0);
    while (!parked_) std::this_thread::sleep_for(10ms);
  }
  void set_free() { stuck_ = false; }

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == win::balloon_request_message) {
      win::show_requested_balloon(wparam);
      return 0;
    }
    if (message == win::balloon_waiting_message ||
        (message == WM_TIMER && wparam == win::balloon_wait_timer)) {
      win::show_waiting_balloons();
      return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
  }

  std::atomic<bool> stuck_{false};
  std::atomic<bool> parked_{false};
  std::thread thread_;
  HWND window_ = nullptr;
  DWORD thread_id_ = 0;
};

// No tray yet, and none of an earlier test's balloons waiting.
void start_without_icon() {
  testing::internal::CaptureStdout();
  win::end_balloon_icon();
  testing::internal::GetCapturedStdout();
  win::set_balloon_icon(nullptr, 0, false);
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(show_toast, waits_for_the_tray_icon_a_few_at_a_time_then_fails_readably) {
  start_without_icon();
  for (std::size_t i = 0; i < win::max_waiting_balloons; ++i)
    EXPECT_EQ(failure_of([] { show_toast(example_toast); }), "") << i;
  EXPECT_EQ(failure_of([] { show_toast(example_toast); }),
            "the tray icon is not shown yet, and balloons appear on it");
  EXPECT_EQ(standard_output_of([] { show_notification("Title", "Body"); }),
            "Notification error: the tray icon is not shown yet, and balloons appear on it\n");

  // The icon appears: each waiting balloon goes to Windows, which refuses them here, as the
  // notification area has never heard of icon 77.
  window_thread tray;
  const std::string shown =
      standard_output_of([&tray] { win::set_balloon_icon(tray.window(), 77, true); });
  EXPECT_EQ(count_of(shown, "Notification error: Windows refused the notification"),
            win::max_waiting_balloons)
      << shown;
  // None waits any more.
  EXPECT_EQ(standard_output_of([] { win::show_waiting_balloons(); }), "");
  win::end_balloon_icon();
  EXPECT_EQ(failure_of([] { show_toast(example_toast); }),
            "the tray icon is no longer shown, and balloons appear on it");
}

TEST(show_toast, gives_up_a_balloon_whose_icon_does_not_come) {
  start_without_icon();
  // The tray's window is there; its icon is not (Explorer is not ready).
  window_thread tray;
  win::set_balloon_icon(tray.window(), 77, false);
  testing::internal::CaptureStdout();
  EXPECT_EQ(failure_of([] { show_toast(example_toast); }), "");
  // The tray's thread ends the wait by itself, with nothing more asked of it.
  std::this_thread::sleep_for(win::balloon_icon_wait + 5s);
  const std::string given_up = testing::internal::GetCapturedStdout();
  EXPECT_EQ(given_up, "Notification error: the tray icon was not shown within " +
                          std::to_string(win::balloon_icon_wait.count()) +
                          " s, and balloons appear on it\n");
  win::end_balloon_icon();
}

TEST(show_toast, gives_up_on_a_tray_thread_that_does_not_answer) {
  window_thread tray;
  tray.set_stuck();
  win::set_balloon_icon(tray.window(), 1, true);
  EXPECT_EQ(failure_of([] {
              win::show_balloon({L"Title", L"Body"}, 300ms);
            }),
            "the tray icon did not answer within 300 ms");
  // Once it answers again it finds the request withdrawn, and shows nothing late.
  tray.set_free();
  win::end_balloon_icon();
}

TEST(show_toast, reports_what_windows_refuses) {
  window_thread tray;
  // An icon the notification area has never heard of.
  win::set_balloon_icon(tray.window(), 77, true);
  EXPECT_EQ(failure_of([] {
              win::show_balloon({L"Title", L"Body"}, 2s);
            }).rfind("Windows refused the notification", 0),
            0u);
  win::end_balloon_icon();
}

// Wine draws its notification area on an X display; Windows always has one.
bool has_notification_area() {
  const bool under_wine =
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  return !under_wine || GetEnvironmentVariableW(L"DISPLAY", nullptr, 0) != 0;
}

// The tray icon on a thread of its own, as the program runs it; its "Quit Tallisk" fulfils
// `quit_called` and ends the thread.
std::thread start_tray(std::promise<void>& quit_called) {
  return std::thread([&quit_called] {
    run_tray_icon(std::nullopt, "Tallisk", {}, [&quit_called] {
      quit_called.set_value();
      PostQuitMessage(0);
    });
  });
}

// The icon as the notification area knows it: the tray's window and its icon number.
NOTIFYICONDATAW tray_icon_of(HWND tray_window) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = tray_window;
  data.uID = 1;
  return data;
}

// Whether the notification area holds the icon: only an icon it holds can be modified.
bool icon_is_shown(HWND tray_window) {
  NOTIFYICONDATAW data = tray_icon_of(tray_window);
  data.uFlags = NIF_TIP;
  return Shell_NotifyIconW(NIM_MODIFY, &data);
}

TEST(show_toast, shows_a_balloon_on_the_running_tray_icon_until_it_quits) {
  if (!has_notification_area()) GTEST_SKIP() << "Wine without an X display (run under xvfb-run)";
  start_without_icon();
  testing::internal::CaptureStdout();
  // Asked for before the tray is there: it waits for the icon, and is shown on it.
  EXPECT_EQ(failure_of([] { show_toast(example_toast); }), "");
  std::promise<void> quit_called;
  std::thread tray_thread = start_tray(quit_called);
  HWND tray_window = nullptr;
  for (int attempt = 0; attempt < 100 && !(tray_window && icon_is_shown(tray_window)); ++attempt) {
    std::this_thread::sleep_for(100ms);
    tray_window = FindWindowW(L"TalliskTrayWindow", nullptr);
  }
  EXPECT_TRUE(tray_window && icon_is_shown(tray_window)) << "the icon never appeared";
  EXPECT_EQ(failure_of([] { show_toast(example_toast); }), "");
  EXPECT_EQ(
      failure_of([] {
        show_toast(
            {.app_id = "Tallisk", .title = "Second", .body = "", .sound = toast_sound::silent});
      }),
      "");

  // "taskkill" without /F asks the same way.
  PostMessageW(FindWindowW(L"TalliskTrayWindow", nullptr), WM_CLOSE, 0, 0);
  EXPECT_EQ(quit_called.get_future().wait_for(10s), std::future_status::ready);
  tray_thread.join();
  EXPECT_EQ(failure_of([] { show_toast(example_toast); }),
            "the tray icon is no longer shown, and balloons appear on it");
  // Neither the balloon that waited nor the others failed.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(run_tray_icon, comes_back_when_explorer_restarts_and_its_menu_still_quits) {
  if (!has_notification_area()) GTEST_SKIP() << "Wine without an X display (run under xvfb-run)";
  std::promise<void> quit_called;
  std::thread tray_thread = start_tray(quit_called);
  // However the test ends, the tray's thread is ended and joined (a failed check returns).
  struct ended_on_exit {
    std::thread& thread;
    ~ended_on_exit() {
      if (!thread.joinable()) return;
      if (HWND window = FindWindowW(L"TalliskTrayWindow", nullptr))
        PostMessageW(window, WM_CLOSE, 0, 0);
      thread.join();
    }
  } tray_ended{tray_thread};
  HWND tray_window = nullptr;
  for (int attempt = 0; attempt < 100 && !(tray_window && icon_is_shown(tray_window)); ++attempt) {
    std::this_thread::sleep_for(100ms);
    tray_window = FindWindowW(L"TalliskTrayWindow", nullptr);
  }
  ASSERT_TRUE(tray_window && icon_is_shown(tray_window)) << "the icon never appeared";

  // A restarted Explorer has lost every icon, and tells every top-level window so.
  NOTIFYICONDATAW lost = tray_icon_of(tray_window);
  ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &lost));
  ASSERT_FALSE(icon_is_shown(tray_window));
  DWORD_PTR ignored;
  SendMessageTimeoutW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0,
                      SMTO_ABORTIFHUNG, 5000, &ignored);
  bool back = false;
  for (int attempt = 0; attempt < 50 && !back; ++attempt) {
    back = icon_is_shown(tray_window);
    if (!back) std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(back) << "the icon was not added again";
  // Balloons appear on the icon added again.
  EXPECT_EQ(failure_of([] { show_toast(example_toast); }), "");

  // A click on the icon in Wine's notification area (its first icon, at the left end, a
  // window of its own there) opens the menu, with either button. The left click's menu is
  // closed; in the right click's, the keyboard picks its last entry, "Quit Tallisk".
  HWND notification_area = FindWindowW(nullptr, L"Wine System Tray");
  ASSERT_TRUE(notification_area) << "Wine shows no notification area";
  auto menu_after_click = [notification_area](UINT down, WPARAM held, UINT up) {
    RECT area;
    GetClientRect(notification_area, &area);
    const POINT icon_point{area.bottom / 2, area.bottom / 2};
    HWND icon_window = ChildWindowFromPointEx(notification_area, icon_point, CWP_SKIPINVISIBLE);
    POINT in_icon = icon_point;
    MapWindowPoints(notification_area, icon_window, &in_icon, 1);
    const LPARAM at = MAKELPARAM(in_icon.x, in_icon.y);
    PostMessageW(icon_window, down, held, at);
    PostMessageW(icon_window, up, 0, at);
    HWND menu = nullptr;
    for (int attempt = 0; attempt < 100 && !menu; ++attempt) {
      std::this_thread::sleep_for(100ms);
      menu = FindWindowW(L"#32768", nullptr);
      if (menu && !IsWindowVisible(menu)) menu = nullptr;
    }
    return menu;
  };
  HWND menu = menu_after_click(WM_LBUTTONDOWN, MK_LBUTTON, WM_LBUTTONUP);
  EXPECT_TRUE(menu) << "no menu opened on a left click";
  if (menu) {
    PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
    for (int attempt = 0; attempt < 100 && IsWindow(menu) && IsWindowVisible(menu); ++attempt)
      std::this_thread::sleep_for(100ms);
  }
  menu = menu_after_click(WM_RBUTTONDOWN, MK_RBUTTON, WM_RBUTTONUP);
  EXPECT_TRUE(menu) << "no menu opened on a right click";
  if (menu) {
    PostMessageW(menu, WM_KEYDOWN, VK_UP, 0);
    PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
  }
  const bool quit = menu && quit_called.get_future().wait_for(10s) == std::future_status::ready;
  EXPECT_TRUE(quit) << "the menu did not quit";
  if (!quit) {
    // Ended another way, so that the thread can be joined and the next test run.
    if (menu) PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageW(tray_window, WM_CLOSE, 0, 0);
  }
  tray_thread.join();
  // Quitting took the icon away.
  EXPECT_FALSE(icon_is_shown(tray_window));
}

// A notification area that is not ready yet, as Explorer at sign-in: it refuses the first
// adds (and a modify right after them), or takes them but answers too late, so that they
// look refused. Then it is Windows' own.
struct unready_area {
  static inline std::atomic<int> adds_to_refuse = 0;
  static inline std::atomic<bool> refused_adds_take_effect = false;
  static inline std::atomic<int> adds_refused = 0;
  // NIM_SETVERSION calls made while the icon was there.
  static inline std::atomic<int> versions_set = 0;

  static BOOL shell_notify_icon(DWORD message, PNOTIFYICONDATAW data) {
    const bool unready = adds_refused < adds_to_refuse;
    if (message == NIM_ADD && unready) {
      ++adds_refused;
      if (refused_adds_take_effect) Shell_NotifyIconW(NIM_ADD, data);
      SetLastError(ERROR_TIMEOUT);
      return FALSE;
    }
    if (message == NIM_MODIFY && unready) {
      SetLastError(ERROR_TIMEOUT);
      return FALSE;
    }
    const BOOL done = Shell_NotifyIconW(message, data);
    if (message == NIM_SETVERSION && done) ++versions_set;
    return done;
  }
};

TEST(run_tray_icon, asks_again_while_the_notification_area_is_not_ready_and_sets_its_version) {
  if (!has_notification_area()) GTEST_SKIP() << "Wine without an X display (run under xvfb-run)";
  for (const bool take_effect : {false, true}) {
    SCOPED_TRACE(take_effect ? "the refused adds took effect" : "the adds were refused");
    unready_area::adds_to_refuse = 2;
    unready_area::refused_adds_take_effect = take_effect;
    unready_area::adds_refused = 0;
    unready_area::versions_set = 0;
    win::set_shell_notify_icon(&unready_area::shell_notify_icon);
    std::promise<void> quit_called;
    std::thread tray_thread = start_tray(quit_called);
    HWND tray_window = nullptr;
    // The retries come after 1 and 2 seconds.
    for (int attempt = 0; attempt < 150 && unready_area::versions_set == 0; ++attempt) {
      std::this_thread::sleep_for(100ms);
      tray_window = FindWindowW(L"TalliskTrayWindow", nullptr);
    }
    EXPECT_EQ(unready_area::adds_refused, 2);
    EXPECT_TRUE(tray_window && icon_is_shown(tray_window)) << "the icon never appeared";
    EXPECT_EQ(unready_area::versions_set, 1) << "the icon's version was not set";

    if (tray_window) PostMessageW(tray_window, WM_CLOSE, 0, 0);
    EXPECT_EQ(quit_called.get_future().wait_for(10s), std::future_status::ready);
    tray_thread.join();
    win::set_shell_notify_icon(nullptr);
  }
}

TEST(held_notifications_note, says_once_while_windows_holds_notifications_back) {
  win::held_notifications_note note;
  const std::string presenting =
      "Windows holds notifications back now (presentation mode is on): they wait in the "
      "notification centre";
  const struct {
    QUERY_USER_NOTIFICATION_STATE state;
    std::optional<std::string> line;
  } balloons_shown[] = {
      {QUNS_ACCEPTS_NOTIFICATIONS, std::nullopt},
      {QUNS_PRESENTATION_MODE, presenting},
      {QUNS_PRESENTATION_MODE, std::nullopt},
      {QUNS_BUSY,
       "Windows holds notifications back now (a program runs full-screen): they wait in the "
       "notification centre"},
      {QUNS_ACCEPTS_NOTIFICATIONS, std::nullopt},
      {QUNS_PRESENTATION_MODE, presenting},
  };
  for (const auto& [state, line] : balloons_shown) EXPECT_EQ(note.line_for(state), line) << state;
}

}  // namespace
}  // namespace tallisk
