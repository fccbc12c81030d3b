#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallisk {

// The origin of the platform's own pages: the only one allowed when no configuration file
// says otherwise, or when the file cannot be used.
inline constexpr std::string_view default_allowed_origin = "https://vemora.com";

inline constexpr std::string_view config_file_name = "tallisk.conf";

// The `allowed_origins` setting as the program will use it, and why the configuration file
// was not used, if it was not. Whenever `problems` is not empty, `allowed_origins` is the
// default: a broken file never widens (nor empties) the list.
struct origin_setting {
  std::vector<std::string> allowed_origins{std::string(default_allowed_origin)};
  // One line per problem, each naming the file and line, e.g.
  // "/home/a/.config/tallisk/tallisk.conf:3: 'https://a.com/' has a path or a trailing slash".
  std::vector<std::string> problems;
};

// Why `origin` is not a web origin as a browser writes it in its Origin header
// (http or https, lower-case host or IP literal, optional non-default port, nothing else),
// or nothing when it is one.
std::optional<std::string> web_origin_problem(std::string_view origin);

// Reads the text of a configuration file:
//   # comment
//   allowed_origins = https://vemora.com, http://127.0.0.1:8000
// `file` only names the source in problem lines.
origin_setting parse_origin_config(std::string_view text, const std::filesystem::path& file);

// The setting from the first of `candidates` that exists, or the default, silently, when
// none does. An unreadable or oversized file is a problem like a broken one.
origin_setting load_allowed_origins(const std::vector<std::filesystem::path>& candidates);

// Where a user of this desktop looks for the file, in order: on Linux
// $XDG_CONFIG_HOME/tallisk/tallisk.conf (by default ~/.config/tallisk/tallisk.conf), then
// beside the program; on Windows beside the program only.
std::vector<std::filesystem::path> config_file_places(const std::filesystem::path& program_dir);

// The XDG Base Directory rule for the user's file, from the values of XDG_CONFIG_HOME and
// HOME (null when unset). Relative values are ignored, as the rule requires.
std::optional<std::filesystem::path> xdg_config_file(const char* xdg_config_home,
                                                     const char* home);

// The problems as one text for a notification, ending with what the program does instead.
std::string describe_origin_problems(const origin_setting& setting);

}  // namespace tallisk
