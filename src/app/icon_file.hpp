#pragma once

#include <optional>
#include <string_view>

#include "platform/files/file_path.hpp"

namespace tallisk {

// The default icon: a 16x16 32-bit Windows icon file as Base64 text.
extern const std::string_view icon_b64;

constexpr std::string_view icon_file_name = "app_icon.ico";

// Writes the default icon to `icon_path` when nothing exists there. A file that exists is
// never examined or replaced. A failure (read-only directory, disk full) is ignored: the
// program runs with the tray's default icon. The file appears whole or not at all.
void write_icon_file(const file_path& icon_path) noexcept;

// The name under which the package installs the icon in the desktops' icon theme.
constexpr std::string_view installed_icon_name = "tallisk";

// Whether the file at `icon_path` is the default icon, byte for byte (not one the user put
// there). Read without waiting: anything but a regular file is not.
bool is_default_icon_file(const file_path& icon_path);

// The icon file to show, if a file is there now.
std::optional<file_path> existing_icon_file(const file_path& icon_path);

}  // namespace tallisk
