#include "platform/tray/win/tray_balloon_win.hpp"

#include <shellapi.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "log/log.hpp"
#include "platform/tray/win/held_notifications_win.hpp"
#include "platform/tray/win/tray_shell_win.hpp"
#include "platform/win/text_win.hpp"

namespace tallisk::win {
namespace {

enum class balloon_state { waiting, taken, shown, refused };

struct balloon_request {
  std::uint64_t number = 0;
  balloon balloon;
  balloon_state state = balloon_state::waiting;
  DWORD error = 0;
};

struct waiting_balloon {
  balloon balloon;
  std::chrono::steady_clock::time_point given_up_at;
};

// Shared by the two threads; every member only under `mutex`, which is never held across a
// call that can block.
struct balloon_hand_over {
  // One request at a time; held by its asker for the whole wait.
  std::mutex asking;
  std::mutex mutex;
  HWND window = nullptr;
  UINT icon_id = 0;
  bool icon_shown = false;
  // The tray has ended: no icon will come.
  bool ended = false;
  std::uint64_t last_number = 0;
  std::optional<balloon_request> request;
  // Asked for while there was no icon, oldest first (and so in the order they give up).
  std::deque<waiting_balloon> waiting;
};

balloon_hand_over& hand_over() {
  static balloon_hand_over instance;
  return instance;
}

NOTIFYICONDATAW balloon_data(HWND window, UINT icon_id, const balloon& balloon) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = icon_id;
  data.uFlags = NIF_INFO;
  // An empty text would take the current balloon away instead of showing one.
  const std::wstring text = balloon.text.empty() ? L" " : balloon.text;
  const std::wstring title = fit_buffer(balloon.title, std::size(data.szInfoTitle));
  const std::wstring body = fit_buffer(text, std::size(data.szInfo));
  title.copy(data.szInfoTitle, title.size());
  body.copy(data.szInfo, body.size());
  data.dwInfoFlags = balloon.flags;
  return data;
}

// As show_notification reports a notification that failed, for those that fail later.
void report_failed_balloon(std::string_view description) {
  log_output_line("Notification error: " + std::string(description));
}

}  // namespace

void set_balloon_icon(HWND window, UINT icon_id, bool shown) {
  {
    balloon_hand_over& shared = hand_over();
    const std::lock_guard lock(shared.mutex);
    shared.window = window;
    shared.icon_id = icon_id;
    shared.icon_shown = shown;
    shared.ended = false;
  }
  show_waiting_balloons();
}

void show_waiting_balloons() {
  balloon_hand_over& shared = hand_over();
  std::vector<NOTIFYICONDATAW> to_show;
  std::size_t given_up = 0;
  HWND window = nullptr;
  std::optional<std::chrono::steady_clock::duration> next_give_up;
  {
    const std::lock_guard lock(shared.mutex);
    const auto now = std::chrono::steady_clock::now();
    window = shared.window;
    while (!shared.waiting.empty()) {
      if (shared.window && shared.icon_shown)
        to_show.push_back(
            balloon_data(shared.window, shared.icon_id, shared.waiting.front().balloon));
      else if (shared.waiting.front().given_up_at <= now)
        ++given_up;
      else
        break;
      shared.waiting.pop_front();
    }
    if (!shared.waiting.empty()) next_give_up = shared.waiting.front().given_up_at - now;
  }
  for (std::size_t i = 0; i < given_up; ++i)
    report_failed_balloon("the tray icon was not shown within " +
                          std::to_string(balloon_icon_wait.count()) +
                          " s, and balloons appear on it");
  if (!to_show.empty()) note_held_notifications();
  for (NOTIFYICONDATAW& data : to_show)
    if (!shell_notify_icon(NIM_MODIFY, &data))
      report_failed_balloon("Windows refused the notification: " + error_text(GetLastError()));
  if (!window) return;
  if (next_give_up) {
    const auto wait =
        std::chrono::ceil<std::chrono::milliseconds>(*next_give_up) + std::chrono::milliseconds(1);
    SetTimer(window, balloon_wait_timer, static_cast<UINT>(wait.count()), nullptr);
  } else {
    KillTimer(window, balloon_wait_timer);
  }
}

void end_balloon_icon() {
  balloon_hand_over& shared = hand_over();
  std::size_t given_up = 0;
  HWND window = nullptr;
  {
    const std::lock_guard lock(shared.mutex);
    window = shared.window;
    shared.window = nullptr;
    shared.icon_shown = false;
    shared.ended = true;
    given_up = shared.waiting.size();
    shared.waiting.clear();
  }
  if (window) KillTimer(window, balloon_wait_timer);
  for (std::size_t i = 0; i < given_up; ++i)
    report_failed_balloon("the tray ended before its icon was shown, and balloons appear on it");
}

void show_requested_balloon(WPARAM request) {
  balloon_hand_over& shared = hand_over();
  NOTIFYICONDATAW data;
  {
    const std::lock_guard lock(shared.mutex);
    if (!shared.request || shared.request->number != request ||
        shared.request->state != balloon_state::waiting)
      return;  // its asker gave up
    shared.request->state = balloon_state::taken;
    data = balloon_data(shared.window, shared.icon_id, shared.request->balloon);
  }
  note_held_notifications();
  const bool shown = shell_notify_icon(NIM_MODIFY, &data) != 0;
  const DWORD error = shown ? 0 : GetLastError();
  const std::lock_guard lock(shared.mutex);
  if (shared.request && shared.request->number == request) {
    shared.request->state = shown ? balloon_state::shown : balloon_state::refused;
    shared.request->error = error;
  }
}

void show_balloon(const balloon& balloon, std::chrono::milliseconds timeout) {
  balloon_hand_over& shared = hand_over();
  const std::lock_guard one_at_a_time(shared.asking);
  HWND window = nullptr;
  std::uint64_t number = 0;
  bool waits = false;
  {
    const std::lock_guard lock(shared.mutex);
    if (shared.ended)
      throw std::runtime_error("the tray icon is no longer shown, and balloons appear on it");
    if (!shared.window || !shared.icon_shown) {
      if (shared.waiting.size() >= max_waiting_balloons)
        throw std::runtime_error("the tray icon is not shown yet, and balloons appear on it");
      shared.waiting.push_back(
          {.balloon = balloon,
           .given_up_at = std::chrono::steady_clock::now() + balloon_icon_wait});
      waits = true;
    } else {
      number = ++shared.last_number;
      shared.request = balloon_request{.number = number, .balloon = balloon};
    }
    window = shared.window;
  }
  if (waits) {
    // The tray's thread sets the timer that ends the wait; without a window yet, it looks at
    // the waiting balloons when it adds the icon.
    if (window) PostMessageW(window, balloon_waiting_message, 0, 0);
    return;
  }

  DWORD_PTR ignored = 0;
  const bool answered =
      SendMessageTimeoutW(window, balloon_request_message, static_cast<WPARAM>(number), 0,
                          SMTO_ABORTIFHUNG | SMTO_ERRORONEXIT, static_cast<UINT>(timeout.count()),
                          &ignored) != 0;
  const DWORD send_error = answered ? 0 : GetLastError();

  balloon_request outcome;
  {
    const std::lock_guard lock(shared.mutex);
    // Taken away in every case: a tray thread that wakes up late finds nothing to show.
    outcome = std::move(*shared.request);
    shared.request.reset();
  }
  switch (outcome.state) {
    case balloon_state::shown: return;
    case balloon_state::refused:
      throw std::runtime_error("Windows refused the notification: " + error_text(outcome.error));
    case balloon_state::waiting:
    case balloon_state::taken: break;
  }
  if (!answered && (send_error == ERROR_TIMEOUT || send_error == 0)) {
    throw std::runtime_error("the tray icon did not answer within " +
                             std::to_string(timeout.count()) + " ms");
  }
  if (!answered) throw std::runtime_error("cannot reach the tray icon: " + error_text(send_error));
  throw std::runtime_error("the tray icon did not take the notification");
}

}  // namespace tallisk::win
