#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "text/translation.hpp"

namespace tallisk {

// Why `origin` is not a web origin as a browser writes it in its Origin header
// (http or https, lower-case host or IP literal, optional non-default port, nothing else),
// or nothing when it is one.
std::optional<std::string> web_origin_problem(std::string_view origin);

// The same, as a text for the log and, in the user's language, for the desktop.
std::optional<shown_text> web_origin_problem_text(std::string_view origin);

}  // namespace tallisk
