#pragma once

#include <string_view>

namespace tallisk {

// Shows one desktop notification under the name "Tallisk", texts in UTF-8. Never fails
// towards its caller: a failure is written as one "Notification error: " line on standard
// output; a repeat the desktop chose to leave out is a plain line in the log. Runs on the
// calling thread and returns once the desktop has taken it.
void show_notification(std::string_view title, std::string_view msg, bool is_error = false);

}  // namespace tallisk
