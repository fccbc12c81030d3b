// What the link tells a user in Arabic: whole sentences, their left-to-right pieces isolated.
#include <gtest/gtest.h>

#include <string>

#include "link/allowed_origins.hpp"
#include "link/link_status.hpp"
#include "link/listen_failure.hpp"
#include "link/settings_file.hpp"
#include "link/ws_server.hpp"
#include "text/translation.hpp"

namespace tallisk {
namespace {

const std::string lri = "\u2066", fsi = "\u2068", pdi = "\u2069";

class link_texts_in_arabic : public ::testing::Test {
 protected:
  void SetUp() override { use_language({"ar_EG.UTF-8"}); }
  void TearDown() override { use_language({}); }
};

listen_failure_notice in_use(std::string_view holder) {
  return describe_listen_failure(listen_failure::port_in_use, holder, "");
}

TEST_F(link_texts_in_arabic, notifications) {
  allowed_origins_setting setting;
  setting.problems = {"/home/u/.config/tallisk/tallisk.conf:3: unknown setting 'x'"};
  const struct {
    std::string shown, expected;
  } cases[] = {
      {in_use("").title, "يعمل Tallisk بالفعل"},
      {in_use("held by another of your programs").body,
       "المنفذ " + lri + "8765" + pdi + " " + fsi + "محجوز لبرنامج آخر من برامجك" + pdi +
           ". هذه النسخة لا تخدم أي صفحة؛ أنهِها من قائمتها في منطقة الإشعارات."},
      {in_use("held by a program of another user: your pages may be talking to it").body,
       "المنفذ " + lri + "8765" + pdi + " " + fsi +
           "محجوز لبرنامج يخص مستخدمًا آخر: قد تكون صفحاتك تتواصل معه" + pdi +
           ". هذه النسخة لا تخدم أي صفحة؛ أنهِها من قائمتها في منطقة الإشعارات."},
      {in_use("held by a program Tallisk cannot identify").body,
       "المنفذ " + lri + "8765" + pdi + " " + fsi + "محجوز لبرنامج لا يستطيع Tallisk التعرف عليه" +
           pdi + ". هذه النسخة لا تخدم أي صفحة؛ أنهِها من قائمتها في منطقة الإشعارات."},
      {tr(settings_file_problem_title), "لم يُستخدَم ملف إعدادات Tallisk"},
      {tell_allowed_origins_problems(setting),
       setting.problems[0] + ".\nإلى أن يُصلَح ذلك، لا يمكن أن تتصل إلا الصفحات القادمة من " + lri +
           "https://vemora.com" + pdi + "."},
  };
  for (const auto& c : cases) EXPECT_EQ(c.shown, c.expected);
  // The log keeps its English, with no direction marks.
  EXPECT_EQ(describe_listen_failure(listen_failure::port_in_use, "held by another of your programs",
                                    "", true)
                .body,
            "Port 8765 is held by another of your programs. This copy serves no page; quit it "
            "from its tray menu.");
  EXPECT_EQ(describe_allowed_origins_problems(setting),
            setting.problems[0] +
                ".\nUntil this is fixed, only pages from https://vemora.com can "
                "connect.");
}

// A settings file's problems are told in Arabic too; the log keeps them in English.
TEST_F(link_texts_in_arabic, settings_file_problems) {
  const auto setting = parse_settings_file(
      "allowed_origins = https://a.com/, HTTPS://b.com\ncolour = blue\n", "/home/u/tallisk.conf");
  const std::string line_1 = lri + "/home/u/tallisk.conf:1" + pdi + ": ";
  const std::string line_2 = lri + "/home/u/tallisk.conf:2" + pdi + ": ";
  EXPECT_EQ(tell_allowed_origins_problems(setting),
            line_1 + fsi + "في " + lri + "'https://a.com/'" + pdi + " مسار أو شرطة مائلة في آخره" +
                pdi + ".\n" + line_1 + fsi + "يجب أن يُكتب مخطط " + lri + "'HTTPS://b.com'" + pdi +
                " بأحرف صغيرة، كما ترسله المتصفحات" + pdi + ".\n" + line_2 + fsi +
                "إعداد غير معروف " + lri + "'colour'" + pdi +
                " (الإعداد الوحيد هو allowed_origins)" + pdi +
                ".\nإلى أن يُصلَح ذلك، لا يمكن أن تتصل إلا الصفحات القادمة من " + lri +
                "https://vemora.com" + pdi + ".");
  EXPECT_EQ(describe_allowed_origins_problems(setting),
            "/home/u/tallisk.conf:1: 'https://a.com/' has a path or a trailing slash.\n"
            "/home/u/tallisk.conf:1: 'HTTPS://b.com' must have its scheme in lower case, as "
            "browsers send it.\n"
            "/home/u/tallisk.conf:2: unknown setting 'colour' (the one setting is "
            "allowed_origins).\n"
            "Until this is fixed, only pages from https://vemora.com can connect.");

  // More problems than are told: counted in the plural form Arabic gives the number.
  std::string many;
  for (int i = 0; i < 8; ++i) many += "x\n";
  const auto counted = parse_settings_file(many, "/t.conf");
  ASSERT_EQ(counted.problems_for_the_user.size(), 6u);
  EXPECT_EQ(counted.problems_for_the_user.back(),
            lri + "/t.conf" + pdi + ": و" + lri + "3" + pdi + " مشكلات أخرى");
  EXPECT_EQ(counted.problems.back(), "/t.conf: and 3 more problems");
}

TEST_F(link_texts_in_arabic, status_line) {
  const struct {
    link_status::state state;
    std::string line;
  } cases[] = {
      {{.connected_pages = 0}, "لا توجد صفحة متصلة"},
      {{.connected_pages = 1}, "صفحة واحدة متصلة"},
      {{.connected_pages = 2}, "صفحتان متصلتان"},
      {{.connected_pages = 3}, lri + "3" + pdi + " صفحات متصلة"},
      {{.connected_pages = 11}, lri + "11" + pdi + " صفحة متصلة"},
      {{.connected_pages = 0, .not_listening = listen_failure::port_in_use},
       "لا تُخدَم أي صفحة: المنفذ " + lri + "8765" + pdi + " مستخدَم"},
  };
  for (const auto& c : cases) EXPECT_EQ(status_line(c.state), c.line) << c.state.connected_pages;
}

}  // namespace
}  // namespace tallisk
