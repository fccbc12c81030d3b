// The tray's menu of the built program as a tray host sees it: the link's status line, kept
// up to date while a page connects and leaves, "Start at sign-in" writing the desktop's
// autostart entry, and "Open log file" starting a viewer that gets none of its descriptors
// and telling the user where the log is when the viewer fails.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <fstream>
#include <map>
#include <mutex>

#include "e2e/program_fixture.hpp"
#include "support/helpers/recording_viewer.hpp"
#include "support/peers/fake_watcher.hpp"
#include "support/peers/link_server.hpp"
#include "support/peers/notification_server.hpp"
#include "support/peers/virtual_display.hpp"
#include "support/peers/ws_test_client.hpp"

namespace tallisk::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* menu_interface = "com.canonical.dbusmenu";
const std::string page_origin = "http://127.0.0.1:8000";

using properties = std::map<std::string, sdbus::Variant>;
using layout_node = sdbus::Struct<std::int32_t, properties, std::vector<sdbus::Variant>>;

struct shown_entry {
  std::int32_t id;
  std::string label;
  bool enabled;
  std::optional<std::int32_t> check;
};

class tray_menu_test : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(program.folder() / "tallisk.conf") << "allowed_origins = " << page_origin << "\n";
    std::vector<std::string> environment = language();
    environment.push_back(display.environment_entry());
    environment.push_back(bus.environment_entry());
    environment.push_back(viewer.path_entry());
    running = program.start(environment);
    auto registration = watcher.wait_for_registration();
    ASSERT_TRUE(registration) << program.read_stderr();
    ASSERT_TRUE(eventually([] {
      return accepts_connections(boost::asio::ip::address_v4::loopback(), link_port);
    })) << program.read_stderr();
    service = registration->service;
    menu = sdbus::createProxy(*host, service, "/MenuBar");
  }

  // What a host draws when the menu opens.
  std::vector<shown_entry> shown() {
    std::uint32_t revision = 0;
    layout_node root;
    menu->callMethod("GetLayout")
        .onInterface(menu_interface)
        .withArguments(0, -1, std::vector<std::string>{})
        .storeResultsTo(revision, root);
    std::vector<shown_entry> entries;
    for (const auto& child : std::get<2>(root)) {
      auto node = child.get<layout_node>();
      const auto& props = std::get<1>(node);
      if (!props.count("label")) continue;  // the separator
      std::optional<std::int32_t> check;
      if (props.count("toggle-state")) check = props.at("toggle-state").get<std::int32_t>();
      entries.push_back({std::get<0>(node), props.at("label").get<std::string>(),
                         props.at("enabled").get<bool>(), check});
    }
    return entries;
  }

  std::string status_line() { return shown().at(0).label; }

  // The direction the menu gives, in its layout's root and as the menu's property.
  std::pair<std::string, std::string> text_direction() {
    std::uint32_t revision = 0;
    layout_node root;
    menu->callMethod("GetLayout")
        .onInterface(menu_interface)
        .withArguments(0, 0, std::vector<std::string>{})
        .storeResultsTo(revision, root);
    const sdbus::Variant property = menu->getProperty("TextDirection").onInterface(menu_interface);
    return {std::get<1>(root).at("text-direction").get<std::string>(), property.get<std::string>()};
  }

  // The user's language, in the variables gettext reads (set but empty counts as unset).
  virtual std::vector<std::string> language() {
    return {"LANG=en_US.UTF-8", "LC_ALL=", "LC_MESSAGES=", "LANGUAGE="};
  }

  void click(const std::string& label) {
    for (const auto& entry : shown())
      if (entry.label == label) {
        menu->callMethod("Event")
            .onInterface(menu_interface)
            .withArguments(entry.id, std::string("clicked"), sdbus::Variant(std::string()), 0u);
        return;
      }
    FAIL() << "no entry " << label;
  }

  std::optional<std::int32_t> sign_in_check() { return shown().at(1).check; }

  virtual_display display;
  private_bus bus;
  fake_watcher watcher{bus.address()};
  notification_server notifications{bus.address()};
  installed_program program;
  // The xdg-open the program finds first on its PATH, as one that cannot open the file.
  recording_viewer viewer{4};
  std::unique_ptr<child_process> running;
  std::unique_ptr<sdbus::IConnection> host =
      sdbus::createSessionBusConnectionWithAddress(bus.address());
  std::string service;
  std::unique_ptr<sdbus::IProxy> menu;
};

TEST_F(tray_menu_test, the_status_line_follows_the_pages_and_tells_the_host_when_it_changes) {
  auto entries = shown();
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].label, "No page connected");
  EXPECT_FALSE(entries[0].enabled) << "the status line only tells";
  EXPECT_EQ(entries[1].label, "Start at sign-in");
  EXPECT_EQ(entries[2].label, "Open log file");
  EXPECT_EQ(entries[3].label, "Quit Tallisk");
  EXPECT_EQ(text_direction(), (std::pair<std::string, std::string>("ltr", "ltr")));

  // A host showing the menu hears of each change without asking.
  std::mutex mutex;
  std::vector<std::string> told;
  auto listener = sdbus::createSessionBusConnectionWithAddress(bus.address());
  auto listened = sdbus::createProxy(*listener, service, "/MenuBar");
  listened->uponSignal("ItemsPropertiesUpdated")
      .onInterface(menu_interface)
      .call([&](const std::vector<sdbus::Struct<std::int32_t, properties>>& updated,
                const std::vector<sdbus::Struct<std::int32_t, std::vector<std::string>>>&) {
        std::lock_guard lock(mutex);
        for (const auto& item : updated)
          if (std::get<0>(item) == entries[0].id)
            told.push_back(std::get<1>(item).at("label").get<std::string>());
      });
  listened->finishRegistration();
  listener->enterEventLoopAsync();
  auto last_told = [&] {
    std::lock_guard lock(mutex);
    return told.empty() ? std::string() : told.back();
  };

  {
    auto first = std::make_unique<ws_test_client>();
    ASSERT_EQ(first->connect(link_port, page_origin), 101u);
    ASSERT_TRUE(eventually([&] { return last_told() == "1 page connected"; })) << last_told();
    EXPECT_EQ(status_line(), "1 page connected");

    ws_test_client second;
    ASSERT_EQ(second.connect(link_port, page_origin), 101u);
    ASSERT_TRUE(eventually([&] { return last_told() == "2 pages connected"; })) << last_told();
    EXPECT_EQ(status_line(), "2 pages connected");

    // A refused page is no connected page.
    ws_test_client refused;
    EXPECT_EQ(refused.connect(link_port, std::string("https://elsewhere.example")), 403u);
    EXPECT_EQ(status_line(), "2 pages connected");

    first->close();
    ASSERT_TRUE(eventually([&] { return last_told() == "1 page connected"; })) << last_told();
  }
  ASSERT_TRUE(eventually([&] { return last_told() == "No page connected"; })) << last_told();
  EXPECT_EQ(status_line(), "No page connected");
  listener->leaveEventLoop();
}

TEST_F(tray_menu_test, start_at_sign_in_writes_and_removes_the_autostart_entry) {
  // The fixture gives the program XDG_CONFIG_HOME=<its folder>/config.
  const fs::path entry = program.folder() / "config" / "autostart" / "tallisk.desktop";
  ASSERT_FALSE(fs::exists(entry));
  EXPECT_EQ(sign_in_check(), 0);
  // As an upgrade does: a new program file renamed over the running one's. The entry still
  // names the path, not the replaced file ("… (deleted)").
  fs::copy_file(program.executable(), program.folder() / "tallisk.new");
  fs::rename(program.folder() / "tallisk.new", program.executable());

  click("Start at sign-in");
  ASSERT_TRUE(eventually([&] { return fs::exists(entry); })) << program.read_stderr();
  const std::string text = read_file(entry);
  EXPECT_THAT(text, ::testing::StartsWith("[Desktop Entry]\n"));
  EXPECT_THAT(text, ::testing::HasSubstr("\nType=Application\n"));
  EXPECT_THAT(text, ::testing::HasSubstr("\nExec=\"" + program.executable().string() + "\"\n"));
  EXPECT_EQ(sign_in_check(), 1);

  // The check shows the desktop's state, not what the menu last did.
  fs::remove(entry);
  EXPECT_EQ(sign_in_check(), 0);
  std::ofstream(entry) << "[Desktop Entry]\nType=Application\nExec=tallisk\n";
  EXPECT_EQ(sign_in_check(), 1);
  std::ofstream(entry, std::ios::app) << "Hidden=true\n";
  EXPECT_EQ(sign_in_check(), 0) << "Hidden=true turns an entry off";

  click("Start at sign-in");
  ASSERT_TRUE(eventually([&] { return sign_in_check() == 1; }));
  click("Start at sign-in");
  ASSERT_TRUE(eventually([&] { return !fs::exists(entry); }));
  EXPECT_EQ(sign_in_check(), 0);
  EXPECT_FALSE(running->wait_for_exit(0ms)) << program.read_stderr();
}

// The program's descriptors that a program it starts would inherit (all but 0, 1 and 2
// that lack close-on-exec), each with what it refers to.
std::map<int, std::string> inheritable_descriptors(pid_t process) {
  const fs::path folder = "/proc/" + std::to_string(process);
  std::map<int, std::string> found;
  std::error_code gone;
  for (const auto& entry : fs::directory_iterator(folder / "fd", gone)) {
    const int fd = std::stoi(entry.path().filename().string());
    if (fd <= 2) continue;
    // "flags:\t02004002": octal open flags, O_CLOEXEC among them.
    std::ifstream info(folder / "fdinfo" / entry.path().filename());
    std::string key;
    std::string flags;
    if (!(info >> key >> key >> key >> flags)) continue;  // closed meanwhile
    if (std::stoul(flags, nullptr, 8) & O_CLOEXEC) continue;
    found.emplace(fd, fs::read_symlink(entry.path(), gone).string());
  }
  return found;
}

TEST_F(tray_menu_test, open_log_file_hands_the_viewer_none_of_the_programs_descriptors) {
  // Every kind of descriptor open: the listener, a page's connection, the X and bus
  // connections and the event descriptors the program made at start.
  ws_test_client page;
  ASSERT_EQ(page.connect(link_port, page_origin), 101u);
  ASSERT_TRUE(eventually([&] { return status_line() == "1 page connected"; }));
  EXPECT_EQ(listed(inheritable_descriptors(running->pid())), "")
      << "descriptors without close-on-exec";

  click("Open log file");
  ASSERT_TRUE(eventually([&] { return viewer.inherited().has_value(); })) << program.read_stderr();
  const auto inherited = *viewer.inherited();
  EXPECT_EQ(listed({inherited.upper_bound(2), inherited.end()}), "") << "the viewer inherited:\n"
                                                                     << listed(inherited);
  EXPECT_EQ(viewer.arguments(), program.log_file().string() + "\n");
  EXPECT_FALSE(running->wait_for_exit(0ms)) << program.read_stderr();
}

TEST_F(tray_menu_test, open_log_file_tells_the_user_where_the_log_is_when_the_viewer_fails) {
  click("Open log file");
  const auto calls = notifications.wait_for_calls(1, 10s);
  ASSERT_EQ(calls.size(), 1u) << program.read_stderr();
  EXPECT_EQ(calls[0].summary, "Tallisk: log file not opened");
  EXPECT_EQ(calls[0].body, "The log file could not be opened; you can open it yourself: " +
                               program.log_file().string());
  EXPECT_EQ(viewer.arguments(), program.log_file().string() + "\n");
  EXPECT_THAT(program.read_stderr(),
              ::testing::HasSubstr("cannot open the log file " + program.log_file().string() +
                                   ": xdg-open failed (exit status 4)"));
  EXPECT_FALSE(running->wait_for_exit(0ms)) << program.read_stderr();
}

// An Arabic session: the menu in Arabic, right to left, its numbers isolated.
class tray_menu_arabic_test : public tray_menu_test {
 protected:
  std::vector<std::string> language() override {
    return {"LANG=ar_EG.UTF-8", "LC_ALL=", "LC_MESSAGES=", "LANGUAGE="};
  }
};

TEST_F(tray_menu_arabic_test, labels_and_direction_are_arabic) {
  auto entries = shown();
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].label, "لا توجد صفحة متصلة");
  EXPECT_EQ(entries[1].label, "البدء عند تسجيل الدخول");
  EXPECT_EQ(entries[2].label, "فتح ملف السجل");
  EXPECT_EQ(entries[3].label, "إنهاء Tallisk");
  EXPECT_EQ(text_direction(), (std::pair<std::string, std::string>("rtl", "rtl")));

  std::vector<std::unique_ptr<ws_test_client>> pages;
  for (const char* expected : {"صفحة واحدة متصلة", "صفحتان متصلتان", "\u20663\u2069 صفحات متصلة"}) {
    pages.push_back(std::make_unique<ws_test_client>());
    ASSERT_EQ(pages.back()->connect(link_port, page_origin), 101u);
    ASSERT_TRUE(eventually([&] { return status_line() == expected; })) << status_line();
  }
}

}  // namespace
}  // namespace tallisk::test
