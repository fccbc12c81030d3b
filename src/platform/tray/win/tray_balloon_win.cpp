#include "platform/tray/win/tray_balloon_win.hpp"

#include <shellapi.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>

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

// Shared by the two threads; every member only under `mutex`, which is never held across a
// call that can block.
struct balloon_hand_over {
  // One request at a time; held by its asker for the whole wait.
  std::mutex asking;
  std::mutex mutex;
  HWND window = nullptr;
  UINT icon_id = 0;
  bool icon_shown = false;
  std::uint64_t last_number = 0;
  std::optional<balloon_request> request;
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

}  // namespace

void set_balloon_icon(HWND window, UINT icon_id, bool shown) {
  balloon_hand_over& shared = hand_over();
  const std::lock_guard lock(shared.mutex);
  shared.window = window;
  shared.icon_id = icon_id;
  shared.icon_shown = shown;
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
  const bool shown = Shell_NotifyIconW(NIM_MODIFY, &data) != 0;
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
  {
    const std::lock_guard lock(shared.mutex);
    if (!shared.window || !shared.icon_shown)
      throw std::runtime_error("the tray icon is not shown yet, and balloons appear on it");
    window = shared.window;
    number = ++shared.last_number;
    shared.request = balloon_request{.number = number, .balloon = balloon};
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
