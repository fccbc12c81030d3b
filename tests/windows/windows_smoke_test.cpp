// The cross-built tallisk.exe under Wine, run as a Windows user runs it: copied into a folder
// of its own, started, used from a page and from the clipboard, and quit from its tray icon.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/ip/address_v4.hpp>

#include "support/ws_test_client.hpp"
#include "support/xclip_copy.hpp"
#include "support/child_process.hpp"
#include "support/eventually.hpp"
#include "support/expected_texts.hpp"
#include "support/temp_dir.hpp"
#include "support/virtual_display.hpp"
#include "windows/wine_prefix.hpp"

namespace tallisk::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr unsigned short link_port = 8765;
constexpr const char* page_origin = "http://127.0.0.1:8000";

// xdotool on the test's display; returns what it printed.
std::string xdotool(const virtual_display& display, std::vector<std::string> arguments) {
  const temp_dir dir;
  child_options options;
  options.environment = {display.environment_entry()};
  options.stdout_file = dir.path() / "out";
  options.stderr_file = "/dev/null";
  arguments.insert(arguments.begin(), "xdotool");
  child_process tool(std::move(arguments), options);
  if (!tool.wait_for_exit(10s)) throw std::runtime_error("xdotool did not finish");
  return read_file(dir.path() / "out");
}

std::set<std::string> visible_windows(const virtual_display& display) {
  std::istringstream ids(xdotool(display, {"search", "--onlyvisible", "--name", ""}));
  return {std::istream_iterator<std::string>(ids), {}};
}

// The one window that became visible since `before`, or "" when none or several did.
std::string new_visible_window(const virtual_display& display, const std::set<std::string>& before) {
  std::vector<std::string> added;
  for (const auto& window : visible_windows(display))
    if (!before.contains(window)) added.push_back(window);
  return added.size() == 1 ? added.front() : "";
}

struct rectangle {
  int x = 0, y = 0, width = 0, height = 0;
  int center_x() const { return x + width / 2; }
  int center_y() const { return y + height / 2; }
};

rectangle geometry(const virtual_display& display, const std::string& window) {
  std::istringstream lines(xdotool(display, {"getwindowgeometry", "--shell", window}));
  rectangle r;
  for (std::string line; std::getline(lines, line);) {
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = line.substr(0, equals);
    const int value = std::stoi(line.substr(equals + 1));
    if (name == "X") r.x = value;
    if (name == "Y") r.y = value;
    if (name == "WIDTH") r.width = value;
    if (name == "HEIGHT") r.height = value;
  }
  return r;
}

void click(const virtual_display& display, int x, int y, int button) {
  xdotool(display, {"mousemove", std::to_string(x), std::to_string(y), "click", std::to_string(button)});
}

// Saves the screen for a person to look at, when TALLISK_SCREENSHOT_DIR names a folder.
void screenshot(const virtual_display& display, const std::string& name) {
  const char* folder = std::getenv("TALLISK_SCREENSHOT_DIR");
  if (!folder) return;
  child_options options;
  options.environment = {display.environment_entry()};
  child_process import({"import", "-window", "root", (fs::path(folder) / name).string()}, options);
  import.wait_for_exit(20s);
}

TEST(windows_exe_under_wine, serves_a_page_shows_its_notification_and_quits_from_the_tray) {
  for (const char* tool : {"wine", "wineserver", "xclip", "xdotool", "Xvfb"})
    ASSERT_TRUE(find_program(tool)) << tool << " is needed";
  const virtual_display display;
  const wine_prefix wine(display.name());

  // A folder named in two scripts: the program must find itself and its files by wide paths.
  const temp_dir home;
  const fs::path folder = home.path() / "Tallisk برنامج";
  fs::create_directory(folder);
  fs::copy_file(TALLISK_WINDOWS_EXE, folder / "tallisk.exe");
  std::ofstream(folder / "tallisk.conf") << "allowed_origins = " << page_origin << "\n";

  // The port is fixed: a program still running from another test run would answer instead.
  const auto loopback = boost::asio::ip::make_address_v4("127.0.0.1");
  ASSERT_TRUE(eventually([&] { return !accepts_connections(loopback, link_port); }, 120s))
      << "another program keeps port " << link_port;

  child_options options;
  // Started from elsewhere, as a shortcut starts it.
  options.working_directory = home.path();
  options.stdout_file = home.path() / "stdout.txt";
  options.stderr_file = home.path() / "stderr.txt";
  auto program = wine.start({"wine", (folder / "tallisk.exe").string()}, options);
  auto program_output = [&] {
    return "standard output:\n" + read_file(home.path() / "stdout.txt") + "\nstandard error:\n" +
           read_file(home.path() / "stderr.txt");
  };

  // Its icon file, written beside it.
  ASSERT_TRUE(eventually([&] { return read_file(folder / "app_icon.ico").size() == 1150; }, 60s))
      << program_output();
  EXPECT_EQ(read_file(folder / "app_icon.ico"), read_file(DEFAULT_ICON_FILE));

  // A page from the allowed origin connects.
  ASSERT_TRUE(eventually([&] { return accepts_connections(loopback, link_port); }, 60s))
      << program_output();
  ws_test_client page;
  ASSERT_EQ(page.connect(link_port, page_origin), 101u) << program_output();
  // The watcher sends nothing for what the clipboard holds at its first read, which can come
  // well after the port opens under Wine; a copy before it would be taken for the start.
  std::this_thread::sleep_for(2s);

  // Codes copied on the Linux side reach the page through Wine's clipboard, exactly.
  const struct {
    std::string copied;
    std::string part_in_message;
  } copies[] = {
      {"AB-123\n", "AB-123"},
      {"\u00c4\u00d6\u00dc-\u0661\u0662\u0663", R"(\u00c4\u00d6\u00dc-\u0661\u0662\u0663)"},
      {"\U0001D400\U0001D401\U0001D402\U0001D403\U0001D404",
       R"(\ud835\udc00\ud835\udc01\ud835\udc02\ud835\udc03\ud835\udc04)"},
  };
  for (const auto& copy : copies) {
    const xclip_copy copied(display.name(), copy.copied);
    ASSERT_EQ(page.receive(10s), expected_check_and_insert(copy.part_in_message))
        << copy.part_in_message << "\n" << program_output();
  }

  // A notification the page asks for appears as a balloon on the tray icon.
  const auto before_balloon = visible_windows(display);
  page.send(R"({"action": "show_notification", "title": "Tallisk", "msg": "A notification asked for by the page"})");
  std::string balloon;
  EXPECT_TRUE(eventually([&] { return !(balloon = new_visible_window(display, before_balloon)).empty(); }, 10s))
      << program_output();
  screenshot(display, "windows-balloon.png");
  EXPECT_EQ(read_file(home.path() / "stdout.txt").find("Notification error"), std::string::npos)
      << program_output();
  // Out of the way of the tray icon.
  if (!balloon.empty()) {
    const rectangle r = geometry(display, balloon);
    click(display, r.center_x(), r.center_y(), 1);
    eventually([&] { return !visible_windows(display).contains(balloon); }, 10s);
  }

  // Right-click on the icon opens its menu; its one entry quits with status 0.
  const std::string tray = xdotool(display, {"search", "--onlyvisible", "--name", "Wine System Tray"});
  ASSERT_FALSE(tray.empty()) << "no tray icon is shown";
  const rectangle tray_area = geometry(display, tray.substr(0, tray.find('\n')));
  const auto before_menu = visible_windows(display);
  // The first icon is a square at the left end of the tray.
  click(display, tray_area.x + tray_area.height / 2, tray_area.center_y(), 3);
  std::string menu;
  ASSERT_TRUE(eventually([&] { return !(menu = new_visible_window(display, before_menu)).empty(); }, 10s))
      << "no menu opened";
  screenshot(display, "windows-tray-menu.png");
  const rectangle menu_area = geometry(display, menu);
  click(display, menu_area.center_x(), menu_area.center_y(), 1);
  EXPECT_EQ(program->wait_for_exit(20s), std::optional<int>(0)) << program_output();
}

}  // namespace
}  // namespace tallisk::test
