#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_path.hpp"
#include "text/translation.hpp"

namespace tallisk {

// The origin of the platform's own pages: the only one allowed when no settings file says
// otherwise, or when the file cannot be used.
inline constexpr std::string_view default_allowed_origin = "https://vemora.com";

// The `allowed_origins` setting as the program will use it, and why the settings file was
// not used, if it was not. Whenever `problems` is not empty, `allowed_origins` is the
// default: a broken file never widens (nor empties) the list.
// Every member has an initializer, so a setting may be written naming only some of them.
struct allowed_origins_setting {
  std::vector<std::string> allowed_origins{std::string(default_allowed_origin)};
  // One line per problem, each naming the file and line, e.g.
  // "/home/a/.config/tallisk/tallisk.conf:3: 'https://a.com/' has a path or a trailing slash".
  std::vector<std::string> problems{};
  // The same problems in the user's language, for the desktop (add_problem keeps the two
  // together; where this one is shorter, the English is shown).
  std::vector<std::string> problems_for_the_user{};
  // The settings file that was read (used or not), or empty when none was found.
  file_path file{};
  // The administrator's policy that was read in place of any file (used or not), as
  // administrators name it, e.g. "HKLM\SOFTWARE\Policies\Tallisk\AllowedOrigins"; or empty.
  std::string policy{};
};

// The setting from the first of `places` where a settings file exists, or the default,
// silently, when there is none. An unreadable or oversized file is a problem like a
// broken one.
// A settings file is read as UTF-8, or as UTF-16 when it begins with a byte-order mark
// (Notepad's "Unicode"). Where none is found but a "tallisk.conf.txt" is (Windows hides
// the ".txt" an editor added), that is a problem saying what to rename.
allowed_origins_setting load_allowed_origins(const std::vector<file_path>& places);

// The setting from exactly `file` (given on the command line): a missing file is a problem.
allowed_origins_setting load_allowed_origins_from(const file_path& file);

// The problems as one text, each a sentence on a line of its own, ending with what the
// program does instead: in English for the log and the command line (describe_...), in the
// user's language for a notification (tell_...; the problems themselves are shown in English).
std::string describe_allowed_origins_problems(const allowed_origins_setting& setting);
std::string tell_allowed_origins_problems(const allowed_origins_setting& setting);

}  // namespace tallisk
