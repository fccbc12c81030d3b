// Browser access on Windows, in the registry of the Wine prefix: the numbered values of
// Chrome's, Chromium's and Edge's two list policies written beside the administrator's own,
// at numbers no value uses, remembered, and removed exactly by "off".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "platform/browser_access/browser_policies.hpp"
#include "support/helpers/registry.hpp"

namespace tallisk {
namespace {

using ::testing::HasSubstr;
using values = std::map<std::wstring, std::wstring>;

const std::wstring chrome = L"SOFTWARE\\Policies\\Google\\Chrome";
const std::wstring chromium = L"SOFTWARE\\Policies\\Chromium";
const std::wstring edge = L"SOFTWARE\\Policies\\Microsoft\\Edge";
const std::wstring local_network = L"\\LocalNetworkAccessAllowedForUrls";
const std::wstring loopback = L"\\LoopbackNetworkAllowedForUrls";

// The string values of a key, or a marker when the key is missing.
values texts_of(const std::wstring& key) {
  const auto all = test::values_of(HKEY_LOCAL_MACHINE, key);
  if (!all) return {{L"(no key)", L""}};
  values texts;
  for (const auto& [name, value] : *all) texts[name] = value.type == REG_SZ ? value.text : L"?";
  return texts;
}

std::string all_lines(const browser_access_result& result) {
  std::string text;
  for (const auto& line : result.lines) text += line + "\n";
  return text;
}

// The keys below start and end missing: the prefix is shared with the other tests.
class browser_access_windows_test : public ::testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
  static void clear() {
    for (const auto* key : {L"SOFTWARE\\Policies\\Google", L"SOFTWARE\\Policies\\Chromium",
                            L"SOFTWARE\\Policies\\Microsoft", L"SOFTWARE\\Tallisk"})
      test::delete_tree(HKEY_LOCAL_MACHINE, key);
  }
};

TEST_F(browser_access_windows_test,
       writes_beside_the_administrators_values_and_off_removes_exactly_its_own) {
  // The administrator's Chrome list, with a gap at 2, and another value in the same key.
  test::set_text(HKEY_LOCAL_MACHINE, chrome + local_network, L"1", L"https://corp.example");
  test::set_text(HKEY_LOCAL_MACHINE, chrome + local_network, L"3", L"https://vemora.com");
  test::set_number(HKEY_LOCAL_MACHINE, chrome, L"BrowserSignin", 0);

  const browser_access_result on =
      allow_in_browsers({"https://vemora.com", "http://127.0.0.1:8000"});
  EXPECT_TRUE(on.complete) << all_lines(on);
  EXPECT_EQ(texts_of(chrome + local_network), (values{{L"1", L"https://corp.example"},
                                                      {L"2", L"http://127.0.0.1:8000"},
                                                      {L"3", L"https://vemora.com"}}));
  for (const auto& key : {chrome + loopback, chromium + local_network, chromium + loopback,
                          edge + local_network, edge + loopback})
    EXPECT_EQ(texts_of(key),
              (values{{L"1", L"https://vemora.com"}, {L"2", L"http://127.0.0.1:8000"}}))
        << std::string(key.begin(), key.end());
  EXPECT_THAT(all_lines(on), HasSubstr("Google Chrome: HKLM\\SOFTWARE\\Policies\\Google\\Chrome"
                                       "\\LocalNetworkAccessAllowedForUrls: wrote 2 = "
                                       "http://127.0.0.1:8000"));

  // On again for another list: the earlier values go, the new ones take the free numbers.
  EXPECT_TRUE(allow_in_browsers({"https://b.example"}).complete);
  EXPECT_EQ(texts_of(chrome + local_network), (values{{L"1", L"https://corp.example"},
                                                      {L"2", L"https://b.example"},
                                                      {L"3", L"https://vemora.com"}}));
  EXPECT_EQ(texts_of(edge + loopback), (values{{L"1", L"https://b.example"}}));

  // A value of ours that an administrator has changed since is theirs now.
  test::set_text(HKEY_LOCAL_MACHINE, edge + loopback, L"1", L"https://edge.example");

  const browser_access_result off = withdraw_browser_access();
  EXPECT_TRUE(off.complete) << all_lines(off);
  EXPECT_THAT(all_lines(off), HasSubstr("left HKLM\\SOFTWARE\\Policies\\Microsoft\\Edge\\"
                                        "LoopbackNetworkAllowedForUrls\\1: it was changed since"));
  EXPECT_EQ(texts_of(chrome + local_network),
            (values{{L"1", L"https://corp.example"}, {L"3", L"https://vemora.com"}}));
  EXPECT_EQ(texts_of(chrome), (values{{L"BrowserSignin", L"?"}}));
  EXPECT_EQ(texts_of(edge + loopback), (values{{L"1", L"https://edge.example"}}));
  // The keys it made go, unless something else now lives in them.
  for (const auto& key : {chrome + loopback, chromium, edge + local_network})
    EXPECT_FALSE(test::key_exists(HKEY_LOCAL_MACHINE, key)) << std::string(key.begin(), key.end());
  EXPECT_FALSE(test::key_exists(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tallisk"));

  const browser_access_result nothing = withdraw_browser_access();
  EXPECT_TRUE(nothing.complete);
  EXPECT_THAT(all_lines(nothing), HasSubstr("nothing to remove"));
}

TEST_F(browser_access_windows_test,
       keys_it_made_stay_its_own_while_another_value_lives_in_them_for_a_while) {
  ASSERT_TRUE(allow_in_browsers({"https://vemora.com"}).complete);
  test::set_text(HKEY_LOCAL_MACHINE, edge + local_network, L"5", L"https://visitor.example");
  // On again while the visitor is there, and off once it has gone: nothing of ours stays.
  ASSERT_TRUE(allow_in_browsers({"https://vemora.com"}).complete);
  RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, (edge + local_network).c_str(), L"5");
  EXPECT_TRUE(withdraw_browser_access().complete);
  for (const auto* key : {L"SOFTWARE\\Policies\\Google", L"SOFTWARE\\Policies\\Chromium",
                          L"SOFTWARE\\Policies\\Microsoft", L"SOFTWARE\\Tallisk"})
    EXPECT_FALSE(test::key_exists(HKEY_LOCAL_MACHINE, key));
}

}  // namespace
}  // namespace tallisk
