// The built program started as a user starts it: its icon file, its way out, and how it
// carries on where the desktop lacks something.
#include <gtest/gtest.h>
#include <signal.h>

#include <sdbus-c++/sdbus-c++.h>

#include <fstream>

#include "app/icon_file.hpp"
#include "e2e/program_fixture.hpp"
#include "support/fake_watcher.hpp"
#include "support/virtual_display.hpp"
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

class StartUp : public ::testing::Test {
 protected:
  virtual_display display;
  private_bus bus;
  installed_program program;

  std::vector<std::string> desktop() const {
    return {display.environment_entry(), bus.environment_entry()};
  }
};

TEST_F(StartUp, WritesTheIconFileBesideItselfAndEndsWithStatusZeroOnSignals) {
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

TEST_F(StartUp, ShowsItsTrayIconAndItsMenusQuitEndsItWithStatusZero) {
  using pixmap = sdbus::Struct<std::int32_t, std::int32_t, std::vector<std::uint8_t>>;
  using tooltip = sdbus::Struct<std::string, std::vector<pixmap>, std::string, std::string>;
  using properties = std::map<std::string, sdbus::Variant>;
  using layout_node = sdbus::Struct<std::int32_t, properties, std::vector<sdbus::Variant>>;

  fake_watcher watcher(bus.address());
  auto running = program.start(desktop());
  auto registration = watcher.wait_for_registration();
  ASSERT_TRUE(registration) << program.read_stderr();

  // What a panel does: read the item, then its menu, then click.
  auto host = sdbus::createSessionBusConnectionWithAddress(bus.address());
  properties item;
  sdbus::createProxy(*host, registration->service, "/StatusNotifierItem")
      ->callMethod("GetAll")
      .onInterface("org.freedesktop.DBus.Properties")
      .withArguments(std::string("org.kde.StatusNotifierItem"))
      .storeResultsTo(item);
  EXPECT_EQ(std::get<2>(item.at("ToolTip").get<tooltip>()), "Tallisk");
  // The icon file it wrote, as a panel gets it: 16x16 ARGB, top row first, so the dark-grey
  // line of the third row from the bottom is row 13.
  auto icon = item.at("IconPixmap").get<std::vector<pixmap>>();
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

  auto menu = sdbus::createProxy(*host, registration->service,
                                 item.at("Menu").get<sdbus::ObjectPath>());
  std::uint32_t revision = 0;
  layout_node root;
  menu->callMethod("GetLayout")
      .onInterface("com.canonical.dbusmenu")
      .withArguments(0, -1, std::vector<std::string>{})
      .storeResultsTo(revision, root);
  std::optional<std::int32_t> quit;
  for (const auto& child : std::get<2>(root)) {
    auto entry = child.get<layout_node>();
    const auto& props = std::get<1>(entry);
    if (props.count("label") && props.at("label").get<std::string>() == "Quit Tallisk")
      quit = std::get<0>(entry);
  }
  ASSERT_TRUE(quit) << "no quit command in the menu";
  // The status line, "Start at sign-in", "Open log file", a separator, then quit.
  EXPECT_EQ(std::get<2>(root).size(), 5u);
  EXPECT_EQ(quit, 5) << "quit is the last entry";

  menu->callMethod("Event")
      .onInterface("com.canonical.dbusmenu")
      .withArguments(*quit, std::string("clicked"), sdbus::Variant(std::string()), 0u);
  EXPECT_EQ(running->wait_for_exit(5s), 0);
}

TEST_F(StartUp, LeavesAnExistingIconFileByteForByte) {
  const std::string theirs("\x00\x01 not really an icon", 21);
  std::ofstream(program.folder() / "app_icon.ico", std::ios::binary) << theirs;
  auto running = program.start(desktop());
  EXPECT_FALSE(running->wait_for_exit(1s));
  EXPECT_EQ(read_file(program.folder() / "app_icon.ico"), theirs);
}

TEST_F(StartUp, RunsWithoutErrorFromAReadOnlyFolder) {
  // Root writes anywhere, so the program runs as nobody in a folder that is not theirs.
  fs::permissions(program.folder(), fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
  auto running = program.start(desktop(), {"setpriv", "--reuid=65534", "--regid=65534",
                                           "--clear-groups"});
  EXPECT_FALSE(running->wait_for_exit(1500ms)) << program.read_stderr();
  EXPECT_FALSE(fs::exists(program.folder() / "app_icon.ico"));
  // Whatever the desktop lacks may be said; the icon file is not the user's concern.
  EXPECT_EQ(program.read_stderr().find("app_icon"), std::string::npos) << program.read_stderr();
  EXPECT_EQ(program.read_stdout(), "");
  running->signal(SIGTERM);
  EXPECT_EQ(running->wait_for_exit(5s), 0);
}

TEST(StartUpWithoutDesktop, SaysOnceWhatItCannotDoAndKeepsRunning) {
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
