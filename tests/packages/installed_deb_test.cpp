// The Debian package once installed with dpkg: /usr/bin/tallisk started as a user starts it
// from the menu, on a private desktop. Run by tests/packages/run between install and purge;
// it needs root, as it sets the administrator's settings file of the package.
#include <gtest/gtest.h>
#include <signal.h>

#include <sdbus-c++/sdbus-c++.h>

#include <fstream>
#include <map>
#include <set>

#include "icon/ico_image.hpp"
#include "support/helpers/child_process.hpp"
#include "support/helpers/eventually.hpp"
#include "support/helpers/temp_dir.hpp"
#include "support/peers/fake_watcher.hpp"
#include "support/peers/virtual_display.hpp"
#include "support/peers/ws_test_client.hpp"

namespace tallisk::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path program = "/usr/bin/tallisk";
const fs::path program_folder = "/usr/lib/tallisk";
const fs::path system_settings = "/etc/xdg/tallisk/tallisk.conf";
const std::string admin_origin = "https://admin.example";
const std::string user_origin = "https://user.example";
constexpr unsigned short link_port = 8765;

void write_text(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// Every entry of a folder with its size, to see that the program wrote nothing there.
std::map<std::string, std::uintmax_t> contents_of(const fs::path& folder) {
  std::map<std::string, std::uintmax_t> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    entries[entry.path().string()] = entry.is_regular_file() ? entry.file_size() : 0;
  return entries;
}

// The HTTP status a page with this origin gets; 0 while nothing listens.
unsigned status_for(const std::string& origin) {
  try {
    ws_test_client page;
    return page.connect(link_port, origin);
  } catch (const std::exception&) {
    return 0;
  }
}

class installed_package_test : public ::testing::Test {
 protected:
  virtual_display display;
  private_bus bus;
  temp_dir home;

  std::unique_ptr<child_process> start() const {
    child_options options;
    // A user's session: HOME and the XDG defaults, nothing of the test machine's user.
    options.environment = {display.environment_entry(), bus.environment_entry(),
                           "HOME=" + home.path().string()};
    options.unset = {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "WAYLAND_DISPLAY"};
    options.working_directory = home.path();
    options.stdout_file = home.path() / "stdout.txt";
    options.stderr_file = home.path() / "stderr.txt";
    return std::make_unique<child_process>(std::vector<std::string>{program.string()},
                                           std::move(options));
  }
  std::string stderr_text() const { return read_file(home.path() / "stderr.txt"); }
};

TEST_F(installed_package_test,
       runs_from_the_menu_with_the_packaged_icon_and_the_administrators_settings) {
  ASSERT_TRUE(fs::is_symlink(program));
  ASSERT_EQ(fs::canonical(program), program_folder / "tallisk");
  const auto before = contents_of(program_folder);
  write_text(system_settings, "allowed_origins = " + admin_origin + "\n");

  using pixmap = sdbus::Struct<std::int32_t, std::int32_t, std::vector<std::uint8_t>>;
  fake_watcher watcher(bus.address());
  auto running = start();
  auto registration = watcher.wait_for_registration();
  ASSERT_TRUE(registration) << stderr_text();

  // The tray shows the icon the package put beside the program, as a panel reads it.
  auto host = sdbus::createSessionBusConnectionWithAddress(bus.address());
  sdbus::Variant icon_property;
  sdbus::createProxy(*host, registration->service, "/StatusNotifierItem")
      ->callMethod("Get")
      .onInterface("org.freedesktop.DBus.Properties")
      .withArguments(std::string("org.kde.StatusNotifierItem"), std::string("IconPixmap"))
      .storeResultsTo(icon_property);
  const auto shown = icon_property.get<std::vector<pixmap>>();
  const std::string packaged_bytes = read_file(program_folder / "app_icon.ico");
  const auto packaged = decode_ico(
      {reinterpret_cast<const std::uint8_t*>(packaged_bytes.data()), packaged_bytes.size()});
  ASSERT_EQ(shown.size(), packaged.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(std::get<0>(shown[i]), packaged[i].width);
    EXPECT_EQ(std::get<1>(shown[i]), packaged[i].height);
    std::vector<std::uint8_t> expected;  // ARGB32 in network byte order
    for (std::uint32_t pixel : packaged[i].pixels)
      for (int shift : {24, 16, 8, 0})
        expected.push_back(static_cast<std::uint8_t>(pixel >> shift));
    EXPECT_EQ(std::get<2>(shown[i]), expected);
  }

  // The administrator's origin is let in, any other is not.
  ASSERT_TRUE(eventually([] { return status_for(admin_origin) == 101; }, 10s)) << stderr_text();
  EXPECT_EQ(status_for(user_origin), 403u);
  EXPECT_EQ(status_for("https://vemora.com"), 403u);

  running->signal(SIGTERM);
  EXPECT_EQ(running->wait_for_exit(5s), 0);
  EXPECT_EQ(contents_of(program_folder), before) << "the program wrote into its system folder";
}

TEST_F(installed_package_test, the_users_own_settings_win_over_the_administrators) {
  write_text(system_settings, "allowed_origins = " + admin_origin + "\n");
  write_text(home.path() / ".config/tallisk/tallisk.conf",
             "allowed_origins = " + user_origin + "\n");
  auto running = start();
  ASSERT_TRUE(eventually([] { return status_for(user_origin) == 101; }, 10s)) << stderr_text();
  EXPECT_EQ(status_for(admin_origin), 403u);
  running->signal(SIGTERM);
  EXPECT_EQ(running->wait_for_exit(5s), 0);
}

}  // namespace
}  // namespace tallisk::test
