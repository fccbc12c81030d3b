#include "app/icon_file.hpp"

#include <exception>

#include "platform/files/file_system.hpp"
#include "platform/files/new_file.hpp"
#include "platform/files/small_file.hpp"
#include "text/base64.hpp"

namespace tallisk {

void write_icon_file(const file_path& icon_path) noexcept {
  try {
    // Anything at the path counts, even a dangling link: it is the user's, not ours.
    if (anything_at(icon_path)) return;
    write_new_file(icon_path, decode_base64(icon_b64));
  } catch (const std::exception&) {
    // No icon file is no error: the tray then shows its own default icon.
  }
}

bool is_default_icon_file(const file_path& icon_path) {
  const std::string default_icon = decode_base64(icon_b64);
  const small_file file = read_small_file(icon_path, default_icon.size());
  return file.status == small_file_status::read && file.bytes == default_icon;
}

std::optional<file_path> existing_icon_file(const file_path& icon_path) {
  if (kind_of_file(icon_path) == file_kind::regular) return icon_path;
  return std::nullopt;
}

}  // namespace tallisk
