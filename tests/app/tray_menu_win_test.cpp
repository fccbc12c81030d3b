// The tray's "Start at sign-in" where the machine starts Tallisk at every sign-in (the
// per-machine package's value "Tallisk" under HKLM\...\Run): ticked, greyed and saying why,
// since the user's own choice would change nothing.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "app/tray_menu.hpp"
#include "link/link_status.hpp"
#include "support/helpers/registry.hpp"

namespace tallisk {
namespace {

const std::wstring run_key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class start_at_sign_in_entry_test : public ::testing::Test {
 protected:
  void TearDown() override { RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, run_key.c_str(), L"Tallisk"); }
  link_status status;
};

TEST_F(start_at_sign_in_entry_test, is_the_users_choice_unless_the_machine_starts_tallisk) {
  const std::vector<menu_entry> users = tray_menu_entries(status, {});
  ASSERT_GE(users.size(), 2u);
  EXPECT_EQ(label_now(users[1]), "Start at sign-in");
  EXPECT_TRUE(users[1].enabled);
  EXPECT_TRUE(users[1].on_click);

  test::set_text(HKEY_LOCAL_MACHINE, run_key, L"Tallisk",
                 L"\"C:\\Program Files\\Tallisk\\tallisk.exe\" --at-sign-in");
  const std::vector<menu_entry> machines = tray_menu_entries(status, {});
  ASSERT_GE(machines.size(), 2u);
  EXPECT_EQ(label_now(machines[1]), "Start at sign-in (set for all users)");
  EXPECT_FALSE(machines[1].enabled);
  ASSERT_TRUE(machines[1].checked);
  EXPECT_TRUE(machines[1].checked());
}

}  // namespace
}  // namespace tallisk
