#include "link/allowed_origins.hpp"

#include <optional>

#include "link/settings_file.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/small_file.hpp"
#include "text/translation.hpp"

namespace tallisk {

namespace {

allowed_origins_setting failed(const file_path& file, const shown_text& what) {
  allowed_origins_setting result;
  add_problem(result, file.string(), what);
  result.file = file;
  return result;
}

// The setting from `file`, or nothing when there is no such file. The file is opened first
// and examined as opened: a FIFO put at the path cannot hang start-up.
std::optional<allowed_origins_setting> load_file(const file_path& file) {
  small_file read = read_small_file(file, max_settings_file_size);
  switch (read.status) {
    case small_file_status::missing: return std::nullopt;
    case small_file_status::not_a_regular_file:
      return failed(file, {tr_noop("is not a regular file")});
    case small_file_status::failed:
      return failed(file, {tr_noop("cannot be read: {error}"), {{"error", read.error, true}}});
    case small_file_status::read: break;
  }
  if (read.bytes.size() > max_settings_file_size)
    return failed(file, {tr_noop("is larger than {size} KiB, so it is not a settings file"),
                         {{"size", std::to_string(max_settings_file_size / 1024)}}});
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
      return failed(misnamed, {tr_noop("is not read: the settings file must be named {name} "
                                       "(rename it to {path}; Windows may hide the .txt ending)"),
                               {{"name", std::string(file.filename())}, {"path", file.string()}}});
  }
  return {};
}

allowed_origins_setting load_allowed_origins_from(const file_path& file) {
  if (auto setting = load_file(file)) return std::move(*setting);
  return failed(file, {tr_noop("does not exist")});
}

namespace {

constexpr std::string_view only_default_origin =
    tr_noop("Until this is fixed, only pages from {origin} can connect.");

std::string problems_then(const std::vector<std::string>& problems, std::string_view closing,
                          bool for_the_log) {
  std::string text;
  // Each problem a sentence of its own: the log joins the lines into one.
  for (const auto& problem : problems) text += problem + (problem.ends_with('.') ? "\n" : ".\n");
  return text + fill(closing, {{"origin", default_allowed_origin}}, for_the_log);
}

}  // namespace

std::string describe_allowed_origins_problems(const allowed_origins_setting& setting) {
  return problems_then(setting.problems, only_default_origin, true);
}

std::string tell_allowed_origins_problems(const allowed_origins_setting& setting) {
  const bool translated = setting.problems_for_the_user.size() == setting.problems.size();
  return problems_then(translated ? setting.problems_for_the_user : setting.problems,
                       tr(only_default_origin), false);
}

}  // namespace tallisk
