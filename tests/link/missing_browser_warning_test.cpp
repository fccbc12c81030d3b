// The missing-browser warning as the program holds it: every other test takes these texts
// from the program, so here they are measured against the warning they must stay.
#include "link/missing_browser_warning.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "text/utf8.hpp"

namespace tallisk {
namespace {

// The code points of `utf8`, which must be well-formed: a broken byte would decode to
// U+FFFD and still be counted as one.
std::u32string well_formed_code_points(std::string_view name, std::string_view utf8) {
  std::u32string decoded = code_points_from_utf8(utf8);
  EXPECT_EQ(decoded.find(replacement_character), std::u32string::npos)
      << name << " is not well-formed UTF-8";
  return decoded;
}

TEST(missing_browser_warning_texts, have_the_lengths_the_start_and_the_end_of_the_warning) {
  const std::u32string title = well_formed_code_points("the title", missing_browser_title);
  EXPECT_EQ(title.size(), 20u);
  // The warning sign in its emoji form, then a space before the Arabic words.
  EXPECT_TRUE(title.starts_with(U"\u26A0\uFE0F "));

  const std::u32string body = well_formed_code_points("the body", missing_browser_body);
  EXPECT_EQ(body.size(), 63u);
  EXPECT_TRUE(body.ends_with(U"."));
}

}  // namespace
}  // namespace tallisk
