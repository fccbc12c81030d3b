#include "text/translation.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tallisk {
namespace {

// Each test chooses its language; English again afterwards, as the program starts.
class translation : public ::testing::Test {
 protected:
  void TearDown() override { use_language({}); }
};

const std::string lri = "\u2066", fsi = "\u2068", pdi = "\u2069";

TEST_F(translation, takes_the_first_language_with_a_catalog_and_english_for_the_rest) {
  const struct {
    std::vector<std::string> wanted;
    std::string_view chosen;
  } cases[] = {
      {{"ar_EG.UTF-8"}, "ar"},
      {{"ar-SA"}, "ar"},
      {{"ar"}, "ar"},
      {{"AR_sa.utf8@calendar"}, "ar"},
      {{"fr_FR", "ar"}, "ar"},  // French has no catalog: the next one wanted
      {{"en_US.UTF-8", "ar"}, "en"},
      {{"C", "ar"}, "en"},
      {{"POSIX"}, "en"},
      {{"de_DE.UTF-8"}, "en"},
      {{"arn_CL"}, "en"},  // Mapudungun, not Arabic
      {{""}, "en"},
      {{}, "en"},
  };
  for (const auto& c : cases) {
    use_language(c.wanted);
    EXPECT_EQ(language_in_use(), c.chosen) << ::testing::PrintToString(c.wanted);
    EXPECT_EQ(right_to_left(), c.chosen == "ar");
  }
}

TEST_F(translation, shows_english_where_a_text_has_no_translation) {
  use_language({"ar"});
  EXPECT_EQ(tr("Open log file"), "فتح ملف السجل");
  EXPECT_EQ(tr("A text no catalog holds"), "A text no catalog holds");
  EXPECT_EQ(tr(""), "");
  EXPECT_EQ(tr_n("{count} thing", "{count} things", 1), "{count} thing");
  EXPECT_EQ(tr_n("{count} thing", "{count} things", 7), "{count} things");
  // A singular that is known with another plural is not the same message.
  EXPECT_EQ(tr_n("{count} page connected", "{count} pages linked", 4), "{count} pages linked");
  use_language({"en"});
  EXPECT_EQ(tr("Open log file"), "Open log file");
}

TEST_F(translation, chooses_among_the_six_arabic_plural_forms) {
  use_language({"ar"});
  const struct {
    std::uint64_t n;
    const char* form;
  } cases[] = {
      {0, "لا توجد صفحة متصلة"},    {1, "صفحة واحدة متصلة"},     {2, "صفحتان متصلتان"},
      {3, "{count} صفحات متصلة"},   {10, "{count} صفحات متصلة"}, {11, "{count} صفحة متصلة"},
      {99, "{count} صفحة متصلة"},   {100, "{count} صفحة متصلة"}, {102, "{count} صفحة متصلة"},
      {103, "{count} صفحات متصلة"}, {111, "{count} صفحة متصلة"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tr_n("{count} page connected", "{count} pages connected", c.n), c.form) << c.n;
}

TEST_F(translation, isolates_the_pieces_of_a_right_to_left_text_only) {
  const std::string text = "{path} at line {line}: {why} ({unknown})";
  use_language({"en"});
  EXPECT_EQ(fill(text, {{"path", "/etc/ملف.conf"}, {"line", "7"}, {"why", "bad", true}}),
            "/etc/ملف.conf at line 7: bad ({unknown})");
  use_language({"ar"});
  EXPECT_EQ(fill(text, {{"path", "/etc/ملف.conf"}, {"line", "7"}, {"why", "سيئ", true}}),
            lri + "/etc/ملف.conf" + pdi + " at line " + lri + "7" + pdi + ": " + fsi + "سيئ" + pdi +
                " ({unknown})");
  EXPECT_EQ(fill(text, {{"path", "p"}}, true), "p at line {line}: {why} ({unknown})");
  EXPECT_EQ(fill("no pieces {", {{"path", "p"}}), "no pieces {");
}

}  // namespace
}  // namespace tallisk
