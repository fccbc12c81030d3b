#pragma once

#include <functional>
#include <string_view>

namespace tallisk {

// Where Tallisk says what it does and what goes wrong. Every thread writes through these,
// so a line is always written whole: lines of different threads never mix mid-line.
// A line break inside `text` becomes a space: one call, one line.

// A diagnostic line on standard error, as "Tallisk: <text>".
void log_line(std::string_view text);

// A line on standard output, as given (the "Notification error: " line).
void log_output_line(std::string_view text);

// A further place every line goes as well (the log file), after the standard streams; an
// empty function removes it. Called under the same lock, so it sees whole lines in order.
using log_copy = std::function<void(std::string_view line)>;
void set_log_copy(log_copy copy);

}  // namespace tallisk
