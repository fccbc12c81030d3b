#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tallisk {

// A page's text made fit for a freedesktop notification: D-Bus carries only valid UTF-8
// without NUL, and a notification server cannot show control characters. Invalid UTF-8
// (as text/utf8.hpp replaces it), NUL, control characters other than tab and line feed,
// and Unicode noncharacters each become U+FFFD; CR LF and a lone CR become one line feed.
// A text longer than `max_code_points` is cut on a code point boundary and ends with "…",
// so that it stays at most `max_code_points` long.
std::string displayable_text(std::string_view text, std::size_t max_code_points);

// The text as literal characters for a server that reads the body as markup, so that "<b>",
// "<a href=...>" and "&amp;" in a page's text show as written instead of being obeyed.
std::string escape_markup(std::string_view text);

}  // namespace tallisk
