// The built program started as a user starts it: its icon file, its way out, and how it
// carries on where the desktop lacks something.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <fstream>

#include "app/icon_file.hpp"
#include "e2e/program_fixture.hpp"
#include "support/peers/fake_watcher.hpp"
#include "support/peers/tray_host.hpp"
#include "support/peers/virtual_display.hpp"
#include "text/base64.hpp"

namespace tallisk::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class start_up_test : public ::testing::Test {
 protected:
  virtual_display display;
  private_bus bus;
  installed_program program;

  std::vector<std::string> desktop() const {
    return {display.environment_entry(), bus.environment_entry()};
  }
};

TEST_F(start_up_test, writes_the_icon_file_beside_itself_and_ends_with_status_zero_on_signals) {
  for (int signal_number : {SIGTERM, SIGINT}) {
    auto running = program.start(desktop());
    const fs::path icon = program.folder() / "app_icon.ico";
    ASSERT_TRUE(eventually([&] { return fs::exists(icon); })) << program.read_stderr();
    EXPECT_EQ(read_file(icon), decode_base64(icon_b64));
    EXPECT_FALSE(running->wait_for_exit(300ms)) << "it should keep running";
    running->signal(signal_number);
    EXPECT_EQ(running->wait_for_exit(5s), 0);
  }
}

TEST_F(start_up_test, shows_its_tray_icon_and_its_menus_quit_ends_it_with_status_zero) {
  fake_watcher watcher(bus.address());
  auto running = program.start(desktop());
  auto registration = watcher.wait_for_registration();
  ASSERT_TRUE(registration) << program.read_stderr();

  // What a panel does: read the item, then its menu, then click.
  const tray_host host(bus.address());
  const auto item = host.item_properties(registration->service);
  EXPECT_EQ(tray_host::tooltip_title(item), "Tallisk");
  // The icon file it wrote, as a panel gets it: 16x16 ARGB, top row first, so the dark-grey
  // line of the third row from the bottom is row 13.
  auto icon = item.at("IconPixmap").get<std::vector<tray_host::pixmap>>();
  ASSERT_EQ(icon.size(), 1u);
  ASSERT_EQ(std::get<0>(icon[0]), 16);
  ASSERT_EQ(std::get<1>(icon[0]), 16);
  const auto& argb = std::get<2>(icon[0]);
  ASSERT_EQ(argb.size(), 16u * 16u * 4u);
  auto pixel = [&](int row, int column) {
    auto at = static_cast<std::size_t>((row * 16 + column) * 4);
    return std::vector<std::uint8_t>(argb.begin() + static_cast<long>(at),
                                     argb.begin() + static_cast<long>(at) + 4);
  };
  EXPECT_EQ(pixel(13, 0), (std::vector<std::uint8_t>{0xFF, 0x30, 0x30, 0x30}));
  EXPECT_EQ(pixel(13, 15), (std::vector<std::uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(pixel(15, 0), (std::vector<std::uint8_t>{0, 0, 0, 0}));

  const auto entries = host.menu_entries(registration->service);
  const auto quit = std::find_if(entries.begin(), entries.end(),
                                 [](const auto& entry) { return entry.label == "Quit Tallisk"; });
  ASSERT_NE(quit, entries.end()) << "no quit command in the menu";
  // The status line, "Start at sign-in", "Open log file", a separator, then quit.
  EXPECT_EQ(entries.size(), 5u);
  EXPECT_EQ(quit, entries.end() - 1) << "quit is the last entry";

  host.click(registration->service, quit->id);
  EXPECT_EQ(running->wait_for_exit(5s), 0);
}

TEST_F(start_up_test, leaves_an_existing_icon_file_byte_for_byte) {
  const std::string theirs("\x00\x01 not really an icon", 21);
  std::ofstream(program.folder() / "app_icon.ico", std::ios::binary) << theirs;
  auto running = program.start(desktop());
  EXPECT_FALSE(running->wait_for_exit(1s));
  EXPECT_EQ(read_file(program.folder() / "app_icon.ico"), theirs);
}

TEST_F(start_up_test, runs_without_error_from_a_read_only_folder) {
  // Root writes anywhere, so the program runs as nobody in a folder that is not theirs.
  fs::permissions(program.folder(), fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
  auto running =
      program.start(desktop(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  EXPECT_FALSE(running->wait_for_exit(1500ms)) << program.read_stderr();
  EXPECT_FALSE(fs::exists(program.folder() / "app_icon.ico"));
  // Whatever the desktop lacks may be said; the icon file is not the user's concern.
  EXPECT_EQ(program.read_stderr().find("app_icon"), std::string::npos) << program.read_stderr();
  EXPECT_EQ(program.read_stdout(), "");
  running->signal(SIGTERM);
  EXPECT_EQ(running->wait_for_exit(5s), 0);
}

TEST(start_up_without_desktop, says_once_what_it_cannot_do_and_keeps_running) {
  installed_program program;
  auto running = program.start({});
  // Long enough for many clipboard polls.
  EXPECT_FALSE(running->wait_for_exit(1500ms));
  const std::string errors = program.read_stderr();
  EXPECT_EQ(count_of(errors, "no X display"), 1u) << errors;
  EXPECT_EQ(count_of(errors, "no D-Bus session bus"), 1u) << errors;
  EXPECT_TRUE(fs::exists(program.folder() / "app_icon.ico"));
  running->signal(SIGINT);
  EXPECT_EQ(running->wait_for_exit(5s), 0);
}

}  // namespace
}  // namespace tallisk::test
