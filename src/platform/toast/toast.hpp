#pragma once

#include <string>

namespace tallisk {

enum class toast_duration { short_duration, long_duration };
enum class toast_sound { silent, default_sound };

// One desktop notification, texts in UTF-8.
struct toast {
  std::string app_id;
  std::string title;
  std::string body;
  toast_duration duration = toast_duration::short_duration;
  toast_sound sound = toast_sound::default_sound;
  bool is_error = false;
};

// Shows the notification through the desktop's notification service and returns once the
// service has taken it. Throws std::runtime_error with a readable text when the service is
// missing, refuses it or does not answer in time.
void show_toast(const toast& toast);

}  // namespace tallisk
