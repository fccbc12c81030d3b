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
#include <string_view>
#include <thread>
#include <vector>

#include <boost/asio/ip/address_v4.hpp>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <regex>

#include "app/command_line.hpp"
#include "e2e/program_fixture.hpp"
#include "e2e/wine_prefix.hpp"
#include "support/helpers/child_process.hpp"
#include "support/helpers/eventually.hpp"
#include "support/helpers/expected_texts.hpp"
#include "support/helpers/temp_dir.hpp"
#include "support/peers/virtual_display.hpp"
#include "support/peers/ws_test_client.hpp"
#include "support/peers/xclip_copy.hpp"

namespace tallisk::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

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
std::string new_visible_window(const virtual_display& display,
                               const std::set<std::string>& before) {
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
  xdotool(display,
          {"mousemove", std::to_string(x), std::to_string(y), "click", std::to_string(button)});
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

// The picture of a window, as raw RGB pixels.
std::string window_pixels(const virtual_display& display, const std::string& window) {
  const temp_dir dir;
  child_options options;
  options.environment = {display.environment_entry()};
  child_process import({"import", "-window", window, "rgb:" + (dir.path() / "pixels").string()},
                       options);
  if (import.wait_for_exit(20s) != std::optional<int>(0))
    throw std::runtime_error("import cannot take a picture of window " + window);
  return read_file(dir.path() / "pixels");
}

// What --version, --help and an unknown argument print: the version of this build, and the
// texts of the program's own command line, which the exe must show whole, on the console or
// in its output files.
const std::string version_line = "Tallisk " TALLISK_VERSION "\n";
const std::string bogus_argument_text = "tallisk: unknown argument '--bogus'\n" + usage_text();

// What --help prints: its own text, then where this desktop keeps the settings files and
// the log (the prefix's own folders).
bool is_help(const std::string& printed) {
  const std::string help = help_text();
  return printed.starts_with(help + "\nSettings: ") &&
         printed.find("\\Tallisk\\tallisk.conf\n", help.size()) != std::string::npos &&
         printed.ends_with("\\Tallisk\\tallisk.log\n");
}

// `printed` is what `argument` should print (`expected`; for --help, is_help).
void expect_printed(std::string_view argument, const std::string& printed,
                    const std::string& expected) {
  if (argument == "--help")
    EXPECT_TRUE(is_help(printed)) << printed;
  else
    EXPECT_EQ(printed, expected) << argument;
}

// A pseudo-terminal: what a Linux terminal is to Wine, which gives the Windows programs
// started on it a console (its conhost) that draws on the terminal.
class pseudo_terminal {
 public:
  pseudo_terminal() : master_(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
      throw std::runtime_error("cannot make a pseudo-terminal");
    // A terminal of no size would give the console no lines to write on.
    const winsize size{.ws_row = 25, .ws_col = 80, .ws_xpixel = 0, .ws_ypixel = 0};
    ioctl(master_, TIOCSWINSZ, &size);
  }
  ~pseudo_terminal() { ::close(master_); }
  pseudo_terminal(const pseudo_terminal&) = delete;
  pseudo_terminal& operator=(const pseudo_terminal&) = delete;

  // The end the program's standard input, output and error are opened on.
  fs::path terminal() const { return ptsname(master_); }

  // What was written on the terminal while `program` ran, until it ended and the console
  // had drawn the rest; nothing more once `timeout` has passed.
  std::string screen_until_exit(child_process& program, std::chrono::milliseconds timeout) {
    std::string written;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::optional<std::chrono::steady_clock::time_point> drained_by;
    for (;;) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline || (drained_by && now >= *drained_by)) return written;
      pollfd ready{.fd = master_, .events = POLLIN, .revents = 0};
      if (::poll(&ready, 1, 100) > 0) {
        char buffer[4096];
        const ssize_t count = ::read(master_, buffer, sizeof buffer);
        // EIO: every program has closed the terminal.
        if (count <= 0) return written;
        written.append(buffer, static_cast<std::size_t>(count));
      }
      if (!drained_by && program.wait_for_exit(0ms)) drained_by = now + 1s;
    }
  }

 private:
  int master_;
};

// The text a console shows, without its cursor controls and carriage returns.
std::string console_text(const std::string& screen) {
  return std::regex_replace(screen, std::regex("\x1b\\[[0-9;?]*[A-Za-z]|\r"), "");
}

TEST(windows_exe_under_wine, version_help_and_unknown_arguments_print_and_end_without_starting) {
  for (const char* tool : {"wine", "wineserver", "Xvfb"}) ASSERT_TRUE(find_program(tool)) << tool;
  const virtual_display display;
  const wine_prefix wine(display.name());
  const temp_dir home;
  fs::copy_file(TALLISK_WINDOWS_EXE, home.path() / "tallisk.exe");
  struct run {
    const char* argument;
    int status;
    std::string out;
    const char* err;
  };
  for (const auto& [argument, status, out, err] : std::vector<run>{
           {"--version", 0, version_line, ""},
           {"--help", 0, help_text(), ""},
           {"--bogus", 2, "", "tallisk: unknown argument '--bogus'\nUsage: tallisk"},
       }) {
    child_options options;
    options.working_directory = home.path();
    options.stdout_file = home.path() / "stdout.txt";
    options.stderr_file = home.path() / "stderr.txt";
    auto program = wine.start({"wine", (home.path() / "tallisk.exe").string(), argument}, options);
    EXPECT_EQ(program->wait_for_exit(60s), status) << argument;
    expect_printed(argument, read_file(home.path() / "stdout.txt"), out);
    // Wine may add lines of its own on standard error; ours must be there.
    EXPECT_NE(read_file(home.path() / "stderr.txt").find(err), std::string::npos) << argument;
    EXPECT_FALSE(fs::exists(home.path() / "app_icon.ico")) << "nothing was started";
  }
}

TEST(windows_exe_under_wine,
     version_and_help_print_on_the_console_that_started_them_beside_a_running_one) {
  for (const char* tool : {"wine", "wineserver", "xdotool", "import", "Xvfb"})
    ASSERT_TRUE(find_program(tool)) << tool;
  const virtual_display display;
  const wine_prefix wine(display.name());
  const temp_dir home;
  const auto loopback = boost::asio::ip::make_address_v4("127.0.0.1");
  ASSERT_TRUE(eventually([&] { return !accepts_connections(loopback, link_port); }, 120s))
      << "another program keeps port " << link_port;

  // One Tallisk runs already, with its tray icon, as on a user's desktop.
  const fs::path running = home.path() / "running";
  fs::create_directory(running);
  fs::copy_file(TALLISK_WINDOWS_EXE, running / "tallisk.exe");
  child_options quiet;
  quiet.working_directory = running;
  quiet.stdout_file = running / "stdout.txt";
  quiet.stderr_file = running / "stderr.txt";
  auto first = wine.start({"wine", (running / "tallisk.exe").string()}, quiet);
  ASSERT_TRUE(eventually([&] { return accepts_connections(loopback, link_port); }, 60s))
      << read_file(running / "stderr.txt");
  std::string tray;
  ASSERT_TRUE(eventually(
      [&] {
        tray = xdotool(display, {"search", "--onlyvisible", "--name", "Wine System Tray"});
        return !tray.empty();
      },
      30s))
      << "no tray icon is shown";
  tray = tray.substr(0, tray.find('\n'));
  const std::string tray_pixels = window_pixels(display, tray);

  const fs::path folder = home.path() / "console";
  fs::create_directory(folder);
  fs::copy_file(TALLISK_WINDOWS_EXE, folder / "tallisk.exe");
  struct run {
    const char* argument;
    int status;
    std::string shown;
  };
  for (const auto& [argument, status, shown] : std::vector<run>{
           {"--version", 0, version_line},
           {"--help", 0, help_text()},
           {"--bogus", 2, bogus_argument_text},
       }) {
    SCOPED_TRACE(argument);
    pseudo_terminal console;
    child_options options;
    options.working_directory = folder;
    options.stdin_file = options.stdout_file = options.stderr_file = console.terminal();
    // Wine's console draws for the terminal that TERM names.
    options.environment = {"TERM=xterm"};
    auto program = wine.start({"wine", (folder / "tallisk.exe").string(), argument}, options);
    const std::string screen = console.screen_until_exit(*program, 60s);
    EXPECT_EQ(program->wait_for_exit(1s), std::optional<int>(status)) << screen;
    expect_printed(argument, console_text(screen), shown);

    // Nothing of a second Tallisk: it ended by itself (a second Tallisk runs on in its tray
    // even though the first holds the port), wrote no icon file, left no icon in the tray;
    // the first runs on.
    EXPECT_FALSE(fs::exists(folder / "app_icon.ico"));
    EXPECT_TRUE(window_pixels(display, tray) == tray_pixels) << "the tray shows something new";
    EXPECT_FALSE(first->wait_for_exit(0ms)) << read_file(running / "stderr.txt");
    EXPECT_TRUE(accepts_connections(loopback, link_port));
  }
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
        << copy.part_in_message << "\n"
        << program_output();
  }

  // A notification the page asks for appears as a balloon on the tray icon.
  const auto before_balloon = visible_windows(display);
  page.send(
      R"({"action": "show_notification", "title": "Tallisk", "msg": "A notification asked for by the page"})");
  std::string balloon;
  EXPECT_TRUE(eventually(
      [&] { return !(balloon = new_visible_window(display, before_balloon)).empty(); }, 10s))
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

  // Right-click on the icon opens its menu; its last entry, "Quit Tallisk", quits with
  // status 0.
  const std::string tray =
      xdotool(display, {"search", "--onlyvisible", "--name", "Wine System Tray"});
  ASSERT_FALSE(tray.empty()) << "no tray icon is shown";
  const rectangle tray_area = geometry(display, tray.substr(0, tray.find('\n')));
  const auto before_menu = visible_windows(display);
  // The first icon is a square at the left end of the tray.
  click(display, tray_area.x + tray_area.height / 2, tray_area.center_y(), 3);
  std::string menu;
  ASSERT_TRUE(
      eventually([&] { return !(menu = new_visible_window(display, before_menu)).empty(); }, 10s))
      << "no menu opened";
  screenshot(display, "windows-tray-menu.png");
  const rectangle menu_area = geometry(display, menu);
  // A menu entry is about 18 pixels high; the last one ends a few pixels above the bottom.
  click(display, menu_area.center_x(), menu_area.y + menu_area.height - 10, 1);
  EXPECT_EQ(program->wait_for_exit(20s), std::optional<int>(0)) << program_output();
}

TEST(windows_exe_under_wine, says_a_settings_problem_found_at_start_in_a_balloon) {
  for (const char* tool : {"wine", "wineserver", "xdotool", "Xvfb"})
    ASSERT_TRUE(find_program(tool)) << tool << " is needed";
  const virtual_display display;
  const wine_prefix wine(display.name());
  const temp_dir home;
  fs::copy_file(TALLISK_WINDOWS_EXE, home.path() / "tallisk.exe");
  // Saved by Notepad with its hidden ending: said at start, before the tray icon is there.
  std::ofstream(home.path() / "tallisk.conf.txt") << "allowed_origins = " << page_origin << "\n";
  const auto loopback = boost::asio::ip::make_address_v4("127.0.0.1");
  ASSERT_TRUE(eventually([&] { return !accepts_connections(loopback, link_port); }, 120s))
      << "another program keeps port " << link_port;

  const auto before = visible_windows(display);
  child_options options;
  options.working_directory = home.path();
  options.stdout_file = home.path() / "stdout.txt";
  options.stderr_file = home.path() / "stderr.txt";
  auto program = wine.start({"wine", (home.path() / "tallisk.exe").string()}, options);
  auto program_output = [&] {
    return "standard output:\n" + read_file(home.path() / "stdout.txt") + "\nstandard error:\n" +
           read_file(home.path() / "stderr.txt");
  };
  ASSERT_TRUE(eventually([&] { return accepts_connections(loopback, link_port); }, 60s))
      << program_output();
  // Besides the notification area, a balloon appears.
  std::string balloon;
  EXPECT_TRUE(eventually(
      [&] {
        const std::string tray =
            xdotool(display, {"search", "--onlyvisible", "--name", "Wine System Tray"});
        for (const auto& window : visible_windows(display))
          if (!before.contains(window) && tray.find(window) == std::string::npos) balloon = window;
        return !balloon.empty();
      },
      30s))
      << program_output();
  screenshot(display, "windows-start-balloon.png");
  EXPECT_NE(read_file(home.path() / "stderr.txt").find("tallisk.conf.txt"), std::string::npos)
      << program_output();
  EXPECT_EQ(read_file(home.path() / "stdout.txt").find("Notification error"), std::string::npos)
      << program_output();
}

}  // namespace
}  // namespace tallisk::test
