#include "notify/show_notification.hpp"

#include <exception>
#include <iostream>
#include <string>
#include <string_view>

#include "platform/toast.hpp"

namespace tallisk {
namespace {

void report_failure(std::string_view description) noexcept {
  try {
    // An earlier failed write must not silence this one.
    std::cout.clear();
    std::cout << "Notification error: ";
    // One failure, one line, whatever the service put in its message.
    for (const char c : description) std::cout.put(c == '\n' || c == '\r' ? ' ' : c);
    // Flushed at once: when standard output is a pipe, nothing else would push the line out.
    std::cout << std::endl;
  } catch (...) {
    // Standard output itself is failing: there is nowhere left to say so.
  }
}

}  // namespace

void show_notification(std::string_view title, std::string_view msg, bool is_error) {
  try {
    const toast toast{
        .app_id = "Tallisk",
        .title = std::string(title),
        .body = std::string(msg),
        .duration = toast_duration::short_duration,
        .sound = toast_sound::default_sound,
        .loop = false,
        .is_error = is_error,
    };
    show_toast(toast);
  } catch (const std::exception& failure) {
    report_failure(failure.what());
  } catch (...) {
    report_failure("unknown failure");
  }
}

}  // namespace tallisk
