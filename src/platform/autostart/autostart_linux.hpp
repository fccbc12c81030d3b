#pragma once

#include <filesystem>
#include <string>

namespace tallisk {

// The link the Debian package puts on PATH, to the program in /usr/lib/tallisk.
inline const std::filesystem::path package_link = "/usr/bin/tallisk";

// The program file an autostart entry names, from the path this program was started by
// (`started_as`, relative to `working_directory` unless absolute): `link_on_path`, the
// package's link, itself where that is what started it, so that the entry outlives
// upgrades; otherwise that path with its links resolved. Never the text of /proc/self/exe,
// which names a program file replaced since (as upgrades do) with " (deleted)" added.
// Throws std::system_error when the path names no file any more.
std::filesystem::path program_to_start(const std::filesystem::path& started_as,
                                       const std::filesystem::path& working_directory,
                                       const std::filesystem::path& link_on_path);

// The desktop entry that starts `program`: Exec= holds its path quoted and escaped as the
// Desktop Entry rules require, so spaces, quotes, '$', '%', backslashes and line feeds
// survive and add no key. Throws std::runtime_error, naming what is wrong but not holding
// it, for a path an entry cannot hold: not UTF-8, or a control character with no escape.
std::string autostart_entry_text(const std::filesystem::path& program);

}  // namespace tallisk
