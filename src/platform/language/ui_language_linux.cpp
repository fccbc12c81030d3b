#include <cstdlib>
#include <string_view>

#include "platform/language/ui_language.hpp"

namespace tallisk {
namespace {

std::string_view variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool is_c_locale(std::string_view locale) {
  return locale.empty() || locale == "C" || locale == "POSIX" || locale.starts_with("C.");
}

}  // namespace

std::vector<std::string> user_ui_languages() {
  std::string_view locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    locale = variable(name);
    if (!locale.empty()) break;
  }
  // As gettext: a program in the C locale shows its own texts, whatever LANGUAGE asks.
  if (is_c_locale(locale)) return {"C"};
  std::vector<std::string> languages;
  std::string_view list = variable("LANGUAGE");
  while (!list.empty()) {
    const auto colon = list.find(':');
    if (colon != 0) languages.emplace_back(list.substr(0, colon));
    list.remove_prefix(colon == std::string_view::npos ? list.size() : colon + 1);
  }
  if (languages.empty()) languages.emplace_back(locale);
  return languages;
}

}  // namespace tallisk
