#include "link/allowed_origins.hpp"

#include "link/settings_file.hpp"
#include "platform/small_file.hpp"

namespace tallisk {

namespace fs = std::filesystem;

allowed_origins_setting load_allowed_origins(const std::vector<fs::path>& places) {
  auto failed = [](const fs::path& file, const std::string& what) {
    allowed_origins_setting result;
    result.problems.push_back(file.string() + ": " + what);
    return result;
  };
  for (const auto& file : places) {
    // Opened first and examined as opened: a FIFO put at the path cannot hang start-up.
    small_file read = read_small_file(file, max_settings_file_size);
    switch (read.status) {
      case small_file_status::missing:
        continue;
      case small_file_status::not_a_regular_file:
        return failed(file, "is not a regular file");
      case small_file_status::failed:
        return failed(file, "cannot be read: " + read.error);
      case small_file_status::read:
        break;
    }
    if (read.bytes.size() > max_settings_file_size)
      return failed(file, "is larger than " + std::to_string(max_settings_file_size / 1024) +
                              " KiB, so it is not a settings file");
    return parse_settings_file(read.bytes, file);
  }
  return {};
}

std::string describe_allowed_origins_problems(const allowed_origins_setting& setting) {
  std::string text;
  for (const auto& problem : setting.problems) text += problem + "\n";
  text += "Until this is fixed, only pages from ";
  text += default_allowed_origin;
  text += " can connect.";
  return text;
}

}  // namespace tallisk
