#include <windows.h>

#include "platform/language/ui_language.hpp"
#include "platform/win/text_win.hpp"

namespace tallisk {

std::vector<std::string> user_ui_languages() {
  const LANGID language = GetUserDefaultUILanguage();
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  if (LCIDToLocaleName(MAKELCID(language, SORT_DEFAULT), name, LOCALE_NAME_MAX_LENGTH, 0) == 0)
    return {};
  try {
    return {win::utf8_from_wide(name)};
  } catch (...) {
    return {};
  }
}

}  // namespace tallisk
