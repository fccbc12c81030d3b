#include "platform/files/file_path.hpp"

namespace tallisk {

// Windows reads both '\' and '/' as separators, and "C:name" as a name on drive C.
std::string_view file_path::filename() const {
  const std::string_view text = string();
  return text.substr(text.find_last_of("\\/:") + 1);
}

file_path operator/(const file_path& folder, std::string_view name) {
  std::string joined = folder.string();
  if (!joined.empty() && !joined.ends_with('\\') && !joined.ends_with('/') &&
      !joined.ends_with(':'))
    joined += '\\';
  joined += name;
  return joined;
}

}  // namespace tallisk
