#include "link/allowed_origins.hpp"

#include <fstream>
#include <system_error>

#include "link/settings_file.hpp"

namespace tallisk {

namespace fs = std::filesystem;

allowed_origins_setting load_allowed_origins(const std::vector<fs::path>& places) {
  auto failed = [](const fs::path& file, const std::string& what) {
    allowed_origins_setting result;
    result.problems.push_back(file.string() + ": " + what);
    return result;
  };
  for (const auto& file : places) {
    std::error_code ec;
    auto status = fs::status(file, ec);
    if (status.type() == fs::file_type::not_found) continue;
    if (ec) return failed(file, "cannot be examined: " + ec.message());
    if (!fs::is_regular_file(status)) return failed(file, "is not a regular file");

    std::ifstream in(file, std::ios::binary);
    std::string text;
    if (in) {
      text.resize(max_settings_file_size + 1);
      in.read(text.data(), static_cast<std::streamsize>(text.size()));
      text.resize(static_cast<std::size_t>(in.gcount()));
    }
    if (!in && !in.eof()) return failed(file, "cannot be read");
    if (text.size() > max_settings_file_size)
      return failed(file, "is larger than " + std::to_string(max_settings_file_size / 1024) +
                              " KiB, so it is not a settings file");
    return parse_settings_file(text, file);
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
