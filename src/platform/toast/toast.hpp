#pragma once

#include <stdexcept>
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

// The desktop left the notification out on purpose, as one that repeats another it has just
// shown (KDE does so within a second): no fault of the program or the desktop.
class toast_repeated : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Shows the notification through the desktop's notification service and returns once the
// service has taken it. Throws std::runtime_error with a readable text when the service is
// missing, refuses it or does not answer in time; toast_repeated when it leaves out a repeat.
void show_toast(const toast& toast);

}  // namespace tallisk
