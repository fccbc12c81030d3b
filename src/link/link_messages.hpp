#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tallisk {

// The exact "check_and_insert" text for a part code given in UTF-8: pure ASCII, every other
// character written as a lowercase \u escape (UTF-16 surrogate pairs above U+FFFF).
std::string build_check_and_insert(std::string_view part);

// A page's request to show a desktop notification; texts in UTF-8.
struct notification_request {
  std::string title;
  std::string msg;
  bool is_error = false;
};

enum class link_frame { text, binary };

// Reads one message from a page. Returns the notification request it makes, or nothing
// when the message is to be ignored (not JSON, not an object, another action).
std::optional<notification_request> read_link_message(std::string_view message, link_frame frame);

}  // namespace tallisk
