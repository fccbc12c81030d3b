#include "link/allowed_origins.hpp"

#include <optional>

#include "link/settings_file.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/small_file.hpp"
#include "text/translation.hpp"

namespace tallisk {

namespace {

allowed_origins_setting failed(const file_path& file, const std::string& what) {
  allowed_origins_setting result;
  result.problems.push_back(file.string() + ": " + what);
  result.file = file;
  return result;
}

// The setting from `file`, or nothing when there is no such file. The file is opened first
// and examined as opened: a FIFO put at the path cannot hang start-up.
std::optional<allowed_origins_setting> load_file(const file_path& file) {
  small_file read = read_small_file(file, max_settings_file_size);
  switch (read.status) {
    case small_file_status::missing: return std::nullopt;
    case small_file_status::not_a_regular_file: return failed(file, "is not a regular file");
    case small_file_status::failed: return failed(file, "cannot be read: " + read.error);
    case small_file_status::read: break;
  }
  if (read.bytes.size() > max_settings_file_size)
    return failed(file, "is larger than " + std::to_string(max_settings_file_size / 1024) +
                            " KiB, so it is not a settings file");
  allowed_origins_setting setting = parse_settings_file(settings_text_as_utf8(read.bytes), file);
  setting.file = file;
  return setting;
}

}  // namespace

allowed_origins_setting load_allowed_origins(const std::vector<file_path>& places) {
  for (const auto& file : places)
    if (auto setting = load_file(file)) return std::move(*setting);
  for (const auto& file : places) {
    // "tallisk.conf.txt" beside where "tallisk.conf" was looked for.
    const file_path misnamed = file.with_ending(".txt");
    if (kind_of_file(misnamed) == file_kind::regular)
      return failed(misnamed, "is not read: the settings file must be named " +
                                  std::string(file.filename()) + " (rename it to " + file.string() +
                                  "; Windows may hide the .txt ending)");
  }
  return {};
}

allowed_origins_setting load_allowed_origins_from(const file_path& file) {
  if (auto setting = load_file(file)) return std::move(*setting);
  return failed(file, "does not exist");
}

namespace {

constexpr std::string_view only_default_origin =
    tr_noop("Until this is fixed, only pages from {origin} can connect.");

std::string problems_then(const allowed_origins_setting& setting, std::string_view closing,
                          bool for_the_log) {
  std::string text;
  // Each problem a sentence of its own: the log joins the lines into one.
  for (const auto& problem : setting.problems)
    text += problem + (problem.ends_with('.') ? "\n" : ".\n");
  return text + fill(closing, {{"origin", default_allowed_origin}}, for_the_log);
}

}  // namespace

std::string describe_allowed_origins_problems(const allowed_origins_setting& setting) {
  return problems_then(setting, only_default_origin, true);
}

std::string tell_allowed_origins_problems(const allowed_origins_setting& setting) {
  return problems_then(setting, tr(only_default_origin), false);
}

}  // namespace tallisk
