#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/language/ui_language.hpp"

namespace tallisk {
namespace {

const char* const variables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

TEST(user_ui_languages, follows_gettexts_order_of_the_environment) {
  const struct {
    std::map<std::string, std::string> environment;
    std::vector<std::string> languages;
  } cases[] = {
      {{{"LANG", "ar_EG.UTF-8"}}, {"ar_EG.UTF-8"}},
      {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "ar_SA.UTF-8"}}, {"ar_SA.UTF-8"}},
      {{{"LC_MESSAGES", "en_US.UTF-8"}, {"LC_ALL", "ar_EG.UTF-8"}}, {"ar_EG.UTF-8"}},
      {{{"LC_ALL", ""}, {"LANG", "ar_EG.UTF-8"}}, {"ar_EG.UTF-8"}},  // set but empty: unset
      {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "ar:fr::en"}}, {"ar", "fr", "en"}},
      {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", ""}}, {"de_DE.UTF-8"}},
      // In the C locale LANGUAGE is not read, as gettext does.
      {{{"LANG", "C"}, {"LANGUAGE", "ar"}}, {"C"}},
      {{{"LC_ALL", "C.UTF-8"}, {"LANGUAGE", "ar"}}, {"C"}},
      {{{"LANG", "POSIX"}, {"LANGUAGE", "ar"}}, {"C"}},
      {{{"LANGUAGE", "ar"}}, {"C"}},
      {{}, {"C"}},
  };
  for (const auto& c : cases) {
    for (const char* name : variables) ::unsetenv(name);
    for (const auto& [name, value] : c.environment) ::setenv(name.c_str(), value.c_str(), 1);
    EXPECT_EQ(user_ui_languages(), c.languages) << ::testing::PrintToString(c.environment);
  }
}

}  // namespace
}  // namespace tallisk
