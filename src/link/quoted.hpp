#pragma once

#include <string>
#include <string_view>

namespace tallisk {

// User text quoted for a message to the user: in single quotes, cut short after 60
// characters and with control characters shown as '?', so a binary file cannot garble a
// terminal or a notification.
std::string quoted(std::string_view text);

}  // namespace tallisk
