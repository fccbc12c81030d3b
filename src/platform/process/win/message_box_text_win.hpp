#pragma once

#include <string>
#include <string_view>

namespace tallisk::win {

// `text`, written for an 80-column console, made for a message box that wraps its own lines:
// the lines of one paragraph joined with a space. A paragraph ends at an empty line; an
// indented line that goes on the line before (a description under an option) joins it,
// while one that starts with '-' (an option, or more of a synopsis) begins a line of its own.
std::string message_box_text(std::string_view text);

}  // namespace tallisk::win
