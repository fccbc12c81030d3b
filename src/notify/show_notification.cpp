#include "notify/show_notification.hpp"

#include <exception>
#include <string>
#include <string_view>

#include "log/log.hpp"
#include "platform/toast/toast.hpp"

namespace tallisk {
namespace {

void report_failure(std::string_view description) noexcept {
  try {
    log_output_line("Notification error: " + std::string(description));
  } catch (...) {
    // Not even the line could be made: there is nowhere left to say so.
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
        .is_error = is_error,
    };
    show_toast(toast);
  } catch (const toast_repeated& left_out) {
    // The desktop's own choice, not a failure: said in the log, not as an error.
    log_line(left_out.what());
  } catch (const std::exception& failure) {
    report_failure(failure.what());
  } catch (...) {
    report_failure("unknown failure");
  }
}

}  // namespace tallisk
