#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "link/allowed_origins.hpp"
#include "text/translation.hpp"

namespace tallisk {

// A settings file is a few lines; anything larger is not one, and is not read into memory.
inline constexpr std::size_t max_settings_file_size = 64 * 1024;

// The bytes of a settings file as UTF-8 text: a UTF-16 file (little- or big-endian, with its
// byte-order mark, as Notepad saves "Unicode") is converted; anything else is kept as it is.
std::string settings_text_as_utf8(std::string_view bytes);

// Adds a problem of `place` (a file, or a line of one, or a policy), in English and in the
// user's language: "<place>: <problem>".
void add_problem(allowed_origins_setting& setting, std::string_view place,
                 const shown_text& problem);

// The origins of an allowed_origins list ("https://a.example, http://127.0.0.1:8000":
// separated by commas and/or blanks), each checked to be a web origin as browsers write it.
// Calls `problem` once for each entry that is not one, and once when there is no entry.
std::vector<std::string> parse_origin_list(std::string_view value,
                                           const std::function<void(const shown_text&)>& problem);

// Reads the text of a settings file:
//   # comment
//   allowed_origins = https://vemora.com, http://127.0.0.1:8000
// `file` only names the source in problem lines. A file without allowed_origins (empty, or
// only comments) is a problem too: being found first, it hides every later place.
allowed_origins_setting parse_settings_file(std::string_view text, const file_path& file);

}  // namespace tallisk
