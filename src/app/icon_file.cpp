#include "app/icon_file.hpp"

#include <exception>

#include "platform/new_file.hpp"
#include "text/base64.hpp"

namespace tallisk {

void write_icon_file(const std::filesystem::path& icon_path) noexcept {
  try {
    // Anything at the path counts, even a dangling link: it is the user's, not ours.
    if (std::filesystem::exists(std::filesystem::symlink_status(icon_path))) return;
    write_new_file(icon_path, decode_base64(icon_b64));
  } catch (const std::exception&) {
    // No icon file is no error: the tray then shows its own default icon.
  }
}

std::optional<std::filesystem::path> existing_icon_file(const std::filesystem::path& icon_path) {
  std::error_code error;
  if (std::filesystem::is_regular_file(icon_path, error)) return icon_path;
  return std::nullopt;
}

}  // namespace tallisk
