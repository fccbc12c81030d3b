// The missing-browser warning as the program holds it: every other test takes these texts
// from the program, so here they are held against the warning they must stay, code point
// for code point, written out apart from the program's own UTF-8.
#include "link/missing_browser_warning.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "text/utf8.hpp"

namespace tallisk {
namespace {

// "⚠️ غير متصل بالمتصفح": the warning sign in its emoji form, then "not connected
// to the browser".
constexpr std::u32string_view warning_title =
    U"\u26A0\uFE0F"
    U" \u063A\u064A\u0631"                                 // غير
    U" \u0645\u062A\u0635\u0644"                           // متصل
    U" \u0628\u0627\u0644\u0645\u062A\u0635\u0641\u062D";  // بالمتصفح

// "Please open the Vemora platform in the Chrome browser and reload the page so that the
// link works."
constexpr std::u32string_view warning_body =
    U"\u0627\u0644\u0631\u062C\u0627\u0621"  // الرجاء
    U" \u0641\u062A\u062D"                   // فتح
    U" \u0645\u0646\u0635\u0629"             // منصة
    U" Vemora"
    U" \u0641\u064A"                          // في
    U" \u0645\u062A\u0635\u0641\u062D"        // متصفح
    U" \u0643\u0631\u0648\u0645"              // كروم
    U" \u0648\u062A\u062D\u062F\u064A\u062B"  // وتحديث
    U" \u0627\u0644\u0635\u0641\u062D\u0629"  // الصفحة
    U" \u0644\u064A\u0639\u0645\u0644"        // ليعمل
    U" \u0627\u0644\u0631\u0628\u0637.";      // الربط.

// The code points of `utf8`, which must be well-formed: a broken byte would decode to
// U+FFFD.
std::u32string well_formed_code_points(std::string_view name, std::string_view utf8) {
  std::u32string decoded = code_points_from_utf8(utf8);
  EXPECT_EQ(decoded.find(replacement_character), std::u32string::npos)
      << name << " is not well-formed UTF-8";
  return decoded;
}

TEST(missing_browser_warning_texts, are_the_warning_code_point_for_code_point) {
  EXPECT_EQ(well_formed_code_points("the title", missing_browser_title), warning_title);
  EXPECT_EQ(well_formed_code_points("the body", missing_browser_body), warning_body);
}

}  // namespace
}  // namespace tallisk
