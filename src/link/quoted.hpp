#pragma once

#include <string>
#include <string_view>

namespace tallisk {

// A value from outside (a page's origin, a line of a settings file, an argument) quoted for
// the log and a message to the user: in single quotes, cut short after 60 characters, and
// printable ASCII only, so that no byte of it can garble a terminal, a notification or the
// log's UTF-8. Everything else is shown escaped by one rule: a code point outside printable
// ASCII (controls, C1 controls, every non-ASCII letter) as \u{hex}, a byte that is not part
// of well-formed UTF-8 as \xhh, and the backslash itself as \\.
std::string quoted(std::string_view text);

}  // namespace tallisk
