// Settings as policies on Windows: the value AllowedOrigins under
// HKLM\SOFTWARE\Policies\Tallisk (the computer's, which wins) and HKCU\... (the user's), read
// from the registry of the Wine prefix, before and in place of every settings file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/settings.hpp"
#include "platform/places/settings_policy.hpp"
#include "support/helpers/registry.hpp"
#include "support/helpers/temp_dir.hpp"

namespace tallisk {
namespace {

using ::testing::HasSubstr;

const std::wstring policy_key = L"SOFTWARE\\Policies\\Tallisk";
const std::vector<std::string> default_list = {"https://vemora.com"};

// Each test starts and ends with neither policy set: the prefix is shared with the other
// tests, and the real program must not find one.
class settings_policy_test : public ::testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
  static void clear() {
    test::delete_tree(HKEY_LOCAL_MACHINE, policy_key);
    test::delete_tree(HKEY_CURRENT_USER, policy_key);
  }
  static void set_policy(HKEY root, const std::wstring& text) {
    test::set_text(root, policy_key, L"AllowedOrigins", text);
  }

  // A settings file of the test's own, which every policy wins over.
  file_path settings_file(const std::string& text) {
    const auto file = folder.path() / "tallisk.conf";
    std::ofstream(file) << text;
    return file.string();
  }
  test::temp_dir folder;
};

TEST_F(settings_policy_test, reads_the_value_as_text_and_says_why_another_type_cannot_be_used) {
  EXPECT_FALSE(read_allowed_origins_policy(policy_scope::machine));
  EXPECT_FALSE(read_allowed_origins_policy(policy_scope::user));

  set_policy(HKEY_LOCAL_MACHINE, L"https://a.example, https://b.example");
  const auto machine = read_allowed_origins_policy(policy_scope::machine);
  ASSERT_TRUE(machine);
  EXPECT_EQ(machine->name, "HKLM\\SOFTWARE\\Policies\\Tallisk\\AllowedOrigins");
  EXPECT_EQ(machine->text, "https://a.example, https://b.example");
  EXPECT_EQ(machine->problem, "");
  EXPECT_FALSE(read_allowed_origins_policy(policy_scope::user));

  const struct {
    const char* what;
    void (*set)();
    const char* problem;
  } unusable[] = {
      {"a number", [] { test::set_number(HKEY_CURRENT_USER, policy_key, L"AllowedOrigins", 1); },
       "is a number (REG_DWORD), not a text (REG_SZ)"},
      {"a list of texts",
       [] {
         test::set_text(HKEY_CURRENT_USER, policy_key, L"AllowedOrigins",
                        std::wstring(L"https://a.example\0", 18), REG_MULTI_SZ);
       },
       "REG_MULTI_SZ"},
      {"an expandable text",
       [] {
         test::set_text(HKEY_CURRENT_USER, policy_key, L"AllowedOrigins", L"%ORIGINS%",
                        REG_EXPAND_SZ);
       },
       "REG_EXPAND_SZ"},
      {"a text too long to be a list",
       [] { set_policy(HKEY_CURRENT_USER, std::wstring(70 * 1024, L'a')); },
       "is longer than 64 KiB"},
  };
  for (const auto& c : unusable) {
    SCOPED_TRACE(c.what);
    c.set();
    const auto user = read_allowed_origins_policy(policy_scope::user);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->name, "HKCU\\SOFTWARE\\Policies\\Tallisk\\AllowedOrigins");
    EXPECT_THAT(user->problem, HasSubstr(c.problem));
    EXPECT_EQ(user->text, "");
  }
}

TEST_F(settings_policy_test, the_computers_policy_wins_over_the_users_which_wins_over_every_file) {
  const file_path file = settings_file("allowed_origins = https://file.example\n");
  auto origins_used = [&] { return load_settings({}, file).allowed_origins; };

  EXPECT_EQ(origins_used(), std::vector<std::string>{"https://file.example"});

  set_policy(HKEY_CURRENT_USER, L"https://user.example");
  EXPECT_EQ(origins_used(), std::vector<std::string>{"https://user.example"});
  EXPECT_EQ(load_settings({}, file).policy, "HKCU\\SOFTWARE\\Policies\\Tallisk\\AllowedOrigins");

  set_policy(HKEY_LOCAL_MACHINE, L"https://machine.example https://second.example");
  EXPECT_EQ(origins_used(),
            (std::vector<std::string>{"https://machine.example", "https://second.example"}));

  // A broken policy is a broken setting: the default, and why; never the next one down.
  set_policy(HKEY_LOCAL_MACHINE, L"https://machine.example/");
  const allowed_origins_setting broken = load_settings({}, file);
  EXPECT_EQ(broken.allowed_origins, default_list);
  ASSERT_EQ(broken.problems.size(), 1u);
  EXPECT_THAT(broken.problems[0], HasSubstr("HKLM\\SOFTWARE\\Policies\\Tallisk\\AllowedOrigins: "));
  EXPECT_THAT(broken.problems[0], HasSubstr("path or a trailing slash"));
}

TEST_F(settings_policy_test, the_machines_settings_never_come_from_one_user) {
  // The user's policy and the user's file are the user's: what is set up for every user
  // comes from the computer's policy, else the machine's files (here: none, the default).
  set_policy(HKEY_CURRENT_USER, L"https://user.example");
  EXPECT_EQ(load_machine_settings({}).allowed_origins, default_list);

  // Beside the program counts as the machine's (only an administrator writes there).
  settings_file("allowed_origins = https://beside.example\n");
  EXPECT_EQ(load_machine_settings(folder.path().string()).allowed_origins,
            std::vector<std::string>{"https://beside.example"});

  set_policy(HKEY_LOCAL_MACHINE, L"https://machine.example");
  const allowed_origins_setting machine = load_machine_settings(folder.path().string());
  EXPECT_EQ(machine.allowed_origins, std::vector<std::string>{"https://machine.example"});
  EXPECT_EQ(machine.policy, "HKLM\\SOFTWARE\\Policies\\Tallisk\\AllowedOrigins");
}

}  // namespace
}  // namespace tallisk
