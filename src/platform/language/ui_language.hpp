#pragma once

#include <string>
#include <vector>

namespace tallisk {

// The languages the user reads the desktop in, most wanted first, as language tags
// ("ar_EG.UTF-8", "ar-SA", "en_US", "C"); empty when the desktop names none. Windows: the
// user's display language (GetUserDefaultUILanguage), whatever the system's locale. Linux:
// gettext's order, the list in LANGUAGE (unless the locale is C or POSIX), else the first of
// LC_ALL, LC_MESSAGES and LANG that is set. Never throws; any thread.
std::vector<std::string> user_ui_languages();

}  // namespace tallisk
