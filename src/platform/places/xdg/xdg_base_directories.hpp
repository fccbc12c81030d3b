#pragma once

// The XDG Base Directory rule, by which a Linux desktop says where a program keeps its
// settings, its state and its autostart entry: written once, for every place of this
// desktop.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace tallisk {

// The user's base directory of one kind, from the value of its variable (such as
// XDG_CONFIG_HOME) and of HOME, null when unset: the variable's value when it is an absolute
// path, else `default_in_home` (such as ".config") inside HOME when that is one, else none.
// Relative values are ignored, as the rule requires.
std::optional<std::filesystem::path> xdg_user_directory(const char* value, const char* home,
                                                        std::string_view default_in_home);

// The system's base directories of one kind, most important first, from the value of its
// variable (such as XDG_CONFIG_DIRS), null when unset: each absolute folder of the
// colon-separated list, or `fallback` (such as /etc/xdg) when the list names none.
std::vector<std::filesystem::path> xdg_system_directories(const char* value,
                                                          const std::filesystem::path& fallback);

// This environment's: $XDG_CONFIG_HOME, by default ~/.config; $XDG_STATE_HOME, by default
// ~/.local/state; $XDG_CONFIG_DIRS, by default /etc/xdg.
std::optional<std::filesystem::path> xdg_config_home();
std::optional<std::filesystem::path> xdg_state_home();
std::vector<std::filesystem::path> xdg_config_dirs();

}  // namespace tallisk
