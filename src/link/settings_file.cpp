#include "link/settings_file.hpp"

#include <string>
#include <vector>

#include "link/quoted.hpp"
#include "link/web_origin.hpp"
#include "text/translation.hpp"
#include "text/utf16.hpp"

namespace tallisk {

namespace {

// A file that is not a settings file at all would otherwise give one problem per line.
constexpr std::size_t max_reported_problems = 5;

constexpr std::string_view blanks = " \t\r";  // \r: files saved with Windows line ends

std::string_view trim(std::string_view text) {
  auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

}  // namespace

std::string settings_text_as_utf8(std::string_view bytes) {
  const bool little = bytes.starts_with("\xFF\xFE");
  const bool big = bytes.starts_with("\xFE\xFF");
  if (!little && !big) return std::string(bytes);
  bytes.remove_prefix(2);
  std::u16string units;
  units.reserve(bytes.size() / 2 + 1);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    units.push_back(static_cast<char16_t>(little ? first | second << 8 : first << 8 | second));
  }
  // A last half unit is not text; a lone surrogate shows the same way.
  if (bytes.size() % 2 != 0) units.push_back(u'\xD800');
  return utf8_from_utf16(units);
}

void add_problem(allowed_origins_setting& setting, std::string_view place,
                 const shown_text& problem) {
  constexpr std::string_view text = tr_noop("{place}: {problem}");
  setting.problems.push_back(
      fill(text, {{"place", place}, {"problem", problem.for_the_log()}}, true));
  setting.problems_for_the_user.push_back(
      fill(tr(text), {{"place", place}, {"problem", problem.for_the_user(), true}}));
}

std::vector<std::string> parse_origin_list(std::string_view value,
                                           const std::function<void(const shown_text&)>& problem) {
  std::vector<std::string> origins;
  std::size_t entries = 0;
  for (std::string_view rest = value; !rest.empty();) {
    auto start = rest.find_first_not_of(", \t");
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    auto stop = rest.find_first_of(", \t");
    std::string_view entry = rest.substr(0, stop);
    rest.remove_prefix(stop == std::string_view::npos ? rest.size() : stop);
    ++entries;
    if (auto what = web_origin_problem_text(entry))
      problem(*what);
    else
      origins.emplace_back(entry);
  }
  if (entries == 0) problem({tr_noop("allowed_origins lists no origin")});
  return origins;
}

allowed_origins_setting parse_settings_file(std::string_view text, const file_path& file) {
  std::vector<std::string> allowed_origins;
  allowed_origins_setting result;
  std::size_t problem_count = 0;
  std::size_t setting_line = 0;
  // The first few problems are told; the rest are counted.
  auto problem_at = [&](std::size_t line, const shown_text& what) {
    if (++problem_count > max_reported_problems) return;
    add_problem(result, file.string() + ":" + std::to_string(line), what);
  };

  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // as some editors save
  std::size_t line_number = 0;
  while (!text.empty()) {
    ++line_number;
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // An origin never holds '#', so a comment may also follow a setting.
    line = trim(line.substr(0, line.find('#')));
    if (line.empty()) continue;

    auto equals = line.find('=');
    if (equals == std::string_view::npos) {
      problem_at(line_number,
                 {tr_noop("expected 'allowed_origins = <origin>, <origin>...', found {line}"),
                  {{"line", quoted(line)}}});
      continue;
    }
    std::string_view key = trim(line.substr(0, equals));
    std::string_view value = trim(line.substr(equals + 1));
    if (key != "allowed_origins") {
      problem_at(line_number,
                 {tr_noop("unknown setting {key} (the one setting is allowed_origins)"),
                  {{"key", quoted(key)}}});
      continue;
    }
    if (setting_line != 0) {
      problem_at(line_number, {tr_noop("allowed_origins is given again (first on line {line})"),
                               {{"line", std::to_string(setting_line)}}});
      continue;
    }
    setting_line = line_number;
    allowed_origins =
        parse_origin_list(value, [&](const shown_text& what) { problem_at(line_number, what); });
  }

  // A file that sets nothing still hides every later place (an administrator's file among
  // them): said, so that nobody is left guessing which list is used.
  if (problem_count == 0 && setting_line == 0)
    add_problem(result, file.string(),
                {tr_noop("has no allowed_origins: using the built-in list")});

  if (problem_count > max_reported_problems) {
    const std::size_t more = problem_count - max_reported_problems;
    const std::string count = std::to_string(more);
    result.problems.push_back(fill("{file}: and {count} more problems",
                                   {{"file", file.string()}, {"count", count}}, true));
    result.problems_for_the_user.push_back(
        fill(tr_n("{file}: and {count} more problem", "{file}: and {count} more problems", more),
             {{"file", file.string()}, {"count", count}}));
  }
  if (result.problems.empty()) result.allowed_origins = std::move(allowed_origins);
  return result;
}

}  // namespace tallisk
