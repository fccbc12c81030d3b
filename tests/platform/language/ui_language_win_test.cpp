#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/language/ui_language.hpp"

namespace tallisk {
namespace {

// Wine takes the display language from the locale it was started in: CTest starts this
// program under LC_ALL=ar_SA.UTF-8, and again with TALLISK_EXPECTED_LANGUAGE=en-US under
// en_US.UTF-8.
TEST(user_ui_languages, is_the_display_language_of_the_user) {
  const char* expected = std::getenv("TALLISK_EXPECTED_LANGUAGE");
  ASSERT_NE(expected, nullptr);
  EXPECT_EQ(user_ui_languages(), std::vector<std::string>{expected});
}

}  // namespace
}  // namespace tallisk
