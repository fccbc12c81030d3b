// The tray icon seen as a desktop sees it: a real (private) session bus, a StatusNotifierWatcher
// that records what registers with it, and the test itself in the part of the tray host that
// reads the item and clicks its menu. The tray runs in a child process, as it never returns.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/helpers/child_process.hpp"
#include "support/helpers/eventually.hpp"
#include "support/helpers/ico_fixture.hpp"
#include "support/helpers/temp_dir.hpp"
#include "support/peers/fake_watcher.hpp"
#include "support/peers/tray_host.hpp"
#include "support/peers/virtual_display.hpp"

namespace tallisk {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr auto patience = 10s;
constexpr const char* menu_interface = "com.canonical.dbusmenu";
constexpr const char* no_watcher_line =
    "Tallisk: no tray host (StatusNotifierWatcher) on the D-Bus session bus";
constexpr const char* shown_line =
    "Tallisk: a tray host (StatusNotifierWatcher) shows the tray icon";
constexpr const char* left_line = "Tallisk: the tray host (StatusNotifierWatcher) left";

using pixmap = test::tray_host::pixmap;
using properties = test::tray_host::properties;
using layout_node = sdbus::Struct<std::int32_t, properties, std::vector<sdbus::Variant>>;

std::vector<std::string> lines_of(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A Unix socket that takes connections (the kernel queues them) and never says a word.
class silent_socket {
 public:
  explicit silent_socket(const std::filesystem::path& path)
      : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd_, 8) != 0)
      throw std::runtime_error("cannot listen on " + path.string());
  }
  ~silent_socket() { ::close(fd_); }
  silent_socket(const silent_socket&) = delete;
  silent_socket& operator=(const silent_socket&) = delete;

 private:
  int fd_;
};

using test::eventually;
using test::fake_watcher;

class tray_icon_test : public ::testing::Test {
 protected:
  void write_icon(const std::vector<std::uint8_t>& bytes) {
    std::ofstream(icon_file_, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }

  // On the private bus unless `options` says where the session bus is.
  void start_tray(const std::string& icon_argument, test::child_options options = {},
                  const std::vector<std::string>& flags = {}) {
    if (options.environment.empty() && options.unset.empty())
      options.environment.push_back(bus_->environment_entry());
    options.stdout_file = dir_.path() / "stdout";
    options.stderr_file = dir_.path() / "stderr";
    std::vector<std::string> argv{TRAY_SNI_DRIVER, icon_argument};
    argv.insert(argv.end(), flags.begin(), flags.end());
    tray_ = std::make_unique<test::child_process>(std::move(argv), std::move(options));
  }

  // The entries below the root as the host gets them: id and every property.
  std::vector<std::pair<std::int32_t, properties>> menu_items(std::uint32_t* revision = nullptr) {
    std::uint32_t got_revision = 0;
    layout_node root;
    menu()
        ->callMethod("GetLayout")
        .onInterface(menu_interface)
        .withArguments(0, -1, std::vector<std::string>{})
        .storeResultsTo(got_revision, root);
    if (revision) *revision = got_revision;
    std::vector<std::pair<std::int32_t, properties>> items;
    for (const auto& child : std::get<2>(root)) {
      auto item = child.get<layout_node>();
      items.emplace_back(std::get<0>(item), std::get<1>(item));
    }
    return items;
  }

  std::string item_service() const {
    return "org.kde.StatusNotifierItem-" + std::to_string(tray_->pid()) + "-1";
  }

  // The tray host's calls, about the item of the tray started last.
  properties item_properties() { return host_->item_properties(item_service()); }
  std::unique_ptr<sdbus::IProxy> menu() { return host_->menu(item_service()); }
  std::vector<std::string> menu_labels() { return host_->menu_labels(item_service()); }
  void click(std::int32_t id) { host_->click(item_service(), id); }

  // Whether the item of the tray started last came to answer a host (without a watcher).
  bool item_served() {
    return eventually([&] {
      try {
        return item_properties().count("IconName") == 1;
      } catch (const sdbus::Error&) {
        return false;
      }
    });
  }

  std::vector<std::string> tray_output() { return lines_of(dir_.path() / "stdout"); }
  std::vector<std::string> tray_errors() { return lines_of(dir_.path() / "stderr"); }

  bool tray_said(const std::string& start) {
    return eventually([&] {
      for (const auto& line : tray_errors())
        if (line.starts_with(start)) return true;
      return false;
    });
  }

  test::temp_dir dir_;
  std::filesystem::path icon_file_ = dir_.path() / "app_icon.ico";
  std::unique_ptr<test::private_bus> bus_ = std::make_unique<test::private_bus>();
  std::unique_ptr<test::tray_host> host_ = std::make_unique<test::tray_host>(bus_->address());
  std::unique_ptr<test::child_process> tray_;
};

TEST_F(tray_icon_test, registers_and_shows_the_icon_file_with_the_tooltip) {
  fake_watcher watcher(bus_->address());
  const auto pixels = test::sample_pixels_16();
  write_icon(test::ico_file({test::bitmap_entry(16, 16, pixels)}));
  start_tray(icon_file_.string());

  auto registration = watcher.wait_for_registration();
  ASSERT_TRUE(registration);
  EXPECT_EQ(registration->service, item_service());
  std::string owner;
  sdbus::createProxy(host_->connection(), "org.freedesktop.DBus", "/org/freedesktop/DBus")
      ->callMethod("GetNameOwner")
      .onInterface("org.freedesktop.DBus")
      .withArguments(item_service())
      .storeResultsTo(owner);
  EXPECT_EQ(registration->sender, owner);

  auto item = item_properties();
  EXPECT_EQ(item.at("Id").get<std::string>(), "tallisk");
  EXPECT_EQ(item.at("Title").get<std::string>(), "Tallisk");
  EXPECT_EQ(item.at("Status").get<std::string>(), "Active");
  EXPECT_EQ(item.at("Category").get<std::string>(), "ApplicationStatus");
  EXPECT_EQ(test::tray_host::tooltip_title(item), "Tallisk");
  EXPECT_TRUE(item.at("ItemIsMenu").get<bool>());
  EXPECT_EQ(item.at("Menu").get<sdbus::ObjectPath>(), "/MenuBar");
  // With a picture to show, no themed name may take its place.
  EXPECT_EQ(item.at("IconName").get<std::string>(), "");

  std::vector<std::uint8_t> network_order;
  for (std::uint32_t argb : pixels)
    for (int shift : {24, 16, 8, 0})
      network_order.push_back(static_cast<std::uint8_t>(argb >> shift));
  auto icon = item.at("IconPixmap").get<std::vector<pixmap>>();
  ASSERT_EQ(icon.size(), 1u);
  EXPECT_EQ(std::get<0>(icon[0]), 16);
  EXPECT_EQ(std::get<1>(icon[0]), 16);
  EXPECT_EQ(std::get<2>(icon[0]), network_order);
}

TEST_F(tray_icon_test, the_default_icon_is_offered_by_its_installed_name_too_a_users_is_not) {
  fake_watcher watcher(bus_->address());
  write_icon(test::ico_file({test::bitmap_entry(16, 16, test::sample_pixels_16())}));
  const struct {
    const char* name;
    std::vector<std::string> flags;
    const char* icon_name;
  } cases[] = {
      {"the program's own icon file", {"--installed-icon-name", "tallisk"}, "tallisk"},
      {"a user's icon file", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start_tray(icon_file_.string(), {}, c.flags);
    ASSERT_TRUE(item_served());
    auto item = item_properties();
    EXPECT_EQ(item.at("IconName").get<std::string>(), c.icon_name);
    // The pictures stay, for hosts whose theme has no such name.
    EXPECT_EQ(item.at("IconPixmap").get<std::vector<pixmap>>().size(), 1u);
    tray_.reset();
  }
}

TEST_F(tray_icon_test, menu_runs_its_entry_and_quit_ends_the_process_with_status_zero) {
  fake_watcher watcher(bus_->address());
  start_tray("-");
  ASSERT_TRUE(watcher.wait_for_registration());

  // A lone underscore would mark an access key; the host must be sent it doubled.
  ASSERT_THAT(menu_labels(), ElementsAre("Say__hello", "[separator]", "Quit Tallisk"));

  click(1);
  ASSERT_TRUE(eventually([&] { return tray_output() == std::vector<std::string>{"clicked"}; }));
  EXPECT_FALSE(tray_->wait_for_exit(0ms)) << "the menu entry ended the tray";

  click(3);
  EXPECT_EQ(tray_->wait_for_exit(patience), 0);
  EXPECT_THAT(tray_output(), ElementsAre("clicked", "quit"));
}

// Whether an update of entry `id` carrying `property` with `value` was heard.
template <typename T>
bool heard_update(const test::menu_signals& signals, std::int32_t id, const char* property,
                  const T& value) {
  for (const auto& item : signals.updated_items())
    if (item.id == id && item.properties.contains(property) &&
        item.properties.at(property).get<T>() == value)
      return true;
  return false;
}

TEST_F(tray_icon_test, every_change_of_a_label_or_check_is_signalled_before_the_host_reads_it) {
  fake_watcher watcher(bus_->address());
  start_tray("-", {}, {"--live"});
  ASSERT_TRUE(watcher.wait_for_registration());
  test::menu_signals signals(bus_->address(), item_service());

  std::uint32_t first_revision = 0;
  auto items = menu_items(&first_revision);
  ASSERT_EQ(items.size(), 4u);  // the line, the check, a separator, quit
  EXPECT_EQ(items[0].second.at("label").get<std::string>(), "changes 0");
  EXPECT_FALSE(items[0].second.at("enabled").get<bool>());
  EXPECT_EQ(items[1].second.at("label").get<std::string>(), "Toggle");
  EXPECT_EQ(items[1].second.at("toggle-type").get<std::string>(), "checkmark");
  EXPECT_EQ(items[1].second.at("toggle-state").get<std::int32_t>(), 0);
  EXPECT_EQ(items[0].second.count("toggle-type"), 0u) << "a plain line is no check item";

  // A disabled line runs nothing, even when a host sends it a click.
  click(1);
  EXPECT_TRUE(tray_output().empty()) << "the disabled line ran its command";

  // A click that flips the check (as "Start at sign-in" does): the host is told, with the
  // new state and a new revision, and then reads what it was told.
  std::uint32_t last_revision = first_revision;
  for (std::int32_t state : {1, 0}) {
    SCOPED_TRACE("toggle-state " + std::to_string(state));
    click(2);
    ASSERT_TRUE(eventually([&] { return heard_update(signals, 2, "toggle-state", state); }));
    ASSERT_TRUE(eventually([&] {
      return !signals.layout_revisions().empty() &&
             signals.layout_revisions().back() > last_revision;
    }));
    std::uint32_t revision = 0;
    EXPECT_EQ(menu_items(&revision)[1].second.at("toggle-state").get<std::int32_t>(), state);
    EXPECT_EQ(signals.layout_revisions().back(), revision)
        << "the signal names the layout now served";
    last_revision = revision;
  }

  // The status line, changed from another thread (as pages come and go).
  for (int change = 1; change <= 2; ++change) {
    SCOPED_TRACE("change " + std::to_string(change));
    tray_->signal(SIGUSR1);
    const std::string expected = "changes " + std::to_string(change);
    ASSERT_TRUE(eventually([&] { return heard_update(signals, 1, "label", expected); }));
    ASSERT_TRUE(eventually([&] { return signals.layout_revisions().back() > last_revision; }));
    std::uint32_t revision = 0;
    EXPECT_EQ(menu_items(&revision)[0].second.at("label").get<std::string>(), expected);
    EXPECT_EQ(signals.layout_revisions().back(), revision)
        << "the signal names the layout now served";
    last_revision = revision;
  }
  // Only what changed was told: the check alone, then the line alone.
  for (const auto& item : signals.updated_items()) EXPECT_TRUE(item.id == 1 || item.id == 2);
  EXPECT_EQ(signals.updated_items().size(), 4u);

  click(4);
  EXPECT_EQ(tray_->wait_for_exit(patience), 0);
}

TEST_F(tray_icon_test, about_to_show_asks_for_the_layout_again_only_when_it_changed_since_fetched) {
  fake_watcher watcher(bus_->address());
  start_tray("-", {}, {"--live"});
  ASSERT_TRUE(watcher.wait_for_registration());
  test::menu_signals signals(bus_->address(), item_service());

  // Each step is taken, then the menu is about to be shown: does the host fetch it again?
  enum class change { none, refreshed, clicked, silent };
  const struct {
    const char* step;
    change made;
    bool need_update;
    bool host_fetches;
  } steps[] = {
      {"never fetched", change::none, true, true},
      {"fetched, nothing changed since", change::none, false, false},
      {"the status line changed and was signalled", change::refreshed, true, false},
      {"shown again, still not fetched", change::none, true, true},
      {"fetched again", change::none, false, false},
      {"the check clicked", change::clicked, true, true},
      // As when the desktop's own settings remove the autostart entry.
      {"a label changed that nothing announced", change::silent, true, true},
      {"fetched at last", change::none, false, false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.step);
    const auto heard = signals.layout_revisions().size();
    if (step.made == change::silent) {
      tray_->signal(SIGUSR2);
      // The tray takes the signal on a thread of its own; nothing tells when.
      EXPECT_TRUE(eventually([&] { return host_->about_to_show(item_service()); }));
    } else {
      if (step.made == change::clicked) click(2);
      if (step.made == change::refreshed) tray_->signal(SIGUSR1);
      if (step.made != change::none) {
        ASSERT_TRUE(eventually([&] { return signals.layout_revisions().size() > heard; }));
      }
      EXPECT_EQ(host_->about_to_show(item_service()), step.need_update);
    }
    if (step.host_fetches) menu_items();
  }
  click(4);
  EXPECT_EQ(tray_->wait_for_exit(patience), 0);
}

TEST_F(tray_icon_test, a_left_click_opens_the_menu_on_hosts_that_call_activate_first) {
  fake_watcher watcher(bus_->address());
  start_tray("-");
  ASSERT_TRUE(watcher.wait_for_registration());

  const auto opened = host_->left_click(item_service());
  ASSERT_TRUE(opened) << "Activate was taken, so the host opened no menu";
  EXPECT_THAT(*opened, ElementsAre("Say__hello", "[separator]", "Quit Tallisk"));
  // The failure is one every host knows as "this item has no Activate".
  try {
    sdbus::createProxy(host_->connection(), item_service(), "/StatusNotifierItem")
        ->callMethod("Activate")
        .onInterface("org.kde.StatusNotifierItem")
        .withArguments(std::int32_t{0}, std::int32_t{0});
    ADD_FAILURE() << "Activate succeeded";
  } catch (const sdbus::Error& e) {
    EXPECT_EQ(e.getName(), "org.freedesktop.DBus.Error.UnknownMethod");
  }
  EXPECT_TRUE(tray_output().empty()) << "a left click ran a command";
  EXPECT_FALSE(tray_->wait_for_exit(0ms)) << "a left click ended the tray";
}

TEST_F(tray_icon_test, calls_about_items_that_do_not_exist_are_refused_and_the_tray_goes_on) {
  fake_watcher watcher(bus_->address());
  start_tray("-");
  ASSERT_TRUE(watcher.wait_for_registration());
  auto m = menu();

  EXPECT_THROW(m->callMethod("GetLayout")
                   .onInterface(menu_interface)
                   .withArguments(99, -1, std::vector<std::string>{}),
               sdbus::Error);
  EXPECT_THROW(m->callMethod("GetProperty")
                   .onInterface(menu_interface)
                   .withArguments(1, std::string("no-such-property")),
               sdbus::Error);
  EXPECT_THROW(click(-5), sdbus::Error);
  // Arguments of the wrong types.
  EXPECT_THROW(m->callMethod("Event").onInterface(menu_interface).withArguments(std::string("1")),
               sdbus::Error);
  std::vector<std::int32_t> unknown;
  m->callMethod("EventGroup")
      .onInterface(menu_interface)
      .withArguments(
          std::vector<sdbus::Struct<std::int32_t, std::string, sdbus::Variant, std::uint32_t>>{
              {1, "hovered", sdbus::Variant(0), 0u}, {42, "clicked", sdbus::Variant(0), 0u}})
      .storeResultsTo(unknown);
  EXPECT_THAT(unknown, ElementsAre(42));

  EXPECT_TRUE(tray_output().empty()) << "a hover ran a command";
  click(3);
  EXPECT_EQ(tray_->wait_for_exit(patience), 0);
}

void make_fifo(const std::filesystem::path& path) {
  if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("cannot make a FIFO");
}

void make_folder(const std::filesystem::path& path) { std::filesystem::create_directory(path); }

TEST_F(tray_icon_test, without_a_usable_icon_file_the_themed_icon_is_shown) {
  fake_watcher watcher(bus_->address());
  const struct {
    const char* name;
    std::optional<std::vector<std::uint8_t>> file;
    bool complains;
    void (*make_other)(const std::filesystem::path&) = nullptr;
  } cases[] = {
      {"no icon file given", std::nullopt, false},
      {"a broken icon file", std::vector<std::uint8_t>{0, 0, 1, 0, 1, 0, 9}, true},
      {"an 8-bit icon", test::ico_file({test::bitmap_entry(1, 1, {0}, {}, 8)}), true},
      // Opening a FIFO for reading waits for a writer, for ever: the tray must not.
      {"a FIFO at the icon path", std::nullopt, true, &make_fifo},
      {"a folder at the icon path", std::nullopt, true, &make_folder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(icon_file_);
    if (c.file) write_icon(*c.file);
    if (c.make_other) c.make_other(icon_file_);
    start_tray(icon_file_.string());
    ASSERT_TRUE(item_served());
    auto item = item_properties();
    EXPECT_EQ(item.at("IconName").get<std::string>(), "application-x-executable");
    EXPECT_TRUE(item.at("IconPixmap").get<std::vector<pixmap>>().empty());
    const auto errors = test::read_file(dir_.path() / "stderr");
    if (c.complains)
      EXPECT_THAT(errors, HasSubstr("cannot be shown, the default icon is used instead"));
    else
      EXPECT_THAT(errors, Not(HasSubstr("cannot be shown")));
    tray_.reset();
  }
}

TEST_F(tray_icon_test, registers_when_a_watcher_starts_later_and_again_after_it_restarts) {
  start_tray("-");
  ASSERT_TRUE(tray_said(no_watcher_line));

  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE("watcher start " + std::to_string(start + 1));
    fake_watcher watcher(bus_->address());
    auto registration = watcher.wait_for_registration();
    ASSERT_TRUE(registration);
    EXPECT_EQ(registration->service, item_service());
  }
  // The missing watcher is told once; each host that takes the icon, and each that leaves.
  const std::vector<std::string> told = {no_watcher_line, shown_line, left_line, shown_line,
                                         left_line};
  EXPECT_TRUE(eventually([&] {
    const auto lines = tray_errors();
    if (lines.size() != told.size()) return false;
    for (std::size_t i = 0; i < told.size(); ++i)
      if (!lines[i].starts_with(told[i])) return false;
    return true;
  })) << testing::PrintToString(tray_errors());
}

TEST_F(tray_icon_test, without_a_tray_host_for_a_while_the_user_is_told_once) {
  const std::vector<std::string> told = {"no tray host"};
  {
    SCOPED_TRACE("no watcher from the start");
    start_tray("-", {}, {"--no-tray-host"});
    ASSERT_TRUE(eventually([&] { return tray_output() == told; }));
    // A watcher that comes and goes again later changes nothing: the user knows.
    {
      fake_watcher watcher(bus_->address());
      ASSERT_TRUE(watcher.wait_for_registration());
    }
    ASSERT_TRUE(tray_said(left_line));
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(tray_output(), told);
  }
  {
    SCOPED_TRACE("the watcher leaves and none comes back");
    auto watcher = std::make_unique<fake_watcher>(bus_->address());
    start_tray("-", {}, {"--no-tray-host"});
    ASSERT_TRUE(watcher->wait_for_registration());
    ASSERT_TRUE(tray_said(shown_line));
    std::this_thread::sleep_for(1500ms);
    EXPECT_TRUE(tray_output().empty()) << "told while a tray host showed the icon";
    watcher.reset();
    EXPECT_TRUE(eventually([&] { return tray_output() == told; }));
  }
}

TEST_F(tray_icon_test, a_watcher_that_never_answers_is_reported_and_the_item_still_serves_hosts) {
  fake_watcher watcher(bus_->address(), /*answers=*/false);
  start_tray("-");
  ASSERT_TRUE(watcher.wait_for_registration());
  ASSERT_TRUE(tray_said("Tallisk: the tray host did not take the tray icon: "));
  EXPECT_THAT(test::read_file(dir_.path() / "stderr"), HasSubstr("NoReply"));
  EXPECT_EQ(test::tray_host::tooltip_title(item_properties()), "Tallisk");
}

TEST_F(tray_icon_test, without_a_session_bus_it_says_so_in_words_once_and_keeps_waiting) {
  silent_socket silent(dir_.path() / "silent");
  const struct {
    const char* name;
    std::vector<std::string> set;
    std::vector<std::string> unset;
    const char* said;
  } cases[] = {
      {"an address where nothing listens",
       {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + (dir_.path() / "no-bus").string()},
       {},
       "no session bus is listening at its address"},
      // Without an address the bus is looked for under XDG_RUNTIME_DIR, here an empty folder.
      {"no address, nothing in XDG_RUNTIME_DIR",
       {"XDG_RUNTIME_DIR=" + dir_.path().string()},
       {"DBUS_SESSION_BUS_ADDRESS"},
       "no session bus is listening at its address"},
      {"no address, no XDG_RUNTIME_DIR",
       {},
       {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"},
       "no session bus is known: neither DBUS_SESSION_BUS_ADDRESS nor XDG_RUNTIME_DIR is set"},
      {"a bus that never answers",
       {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + (dir_.path() / "silent").string()},
       {},
       "the bus did not answer within"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::child_options options;
    options.environment = c.set;
    options.unset = c.unset;
    start_tray("-", options);
    ASSERT_TRUE(tray_said("Tallisk: no D-Bus session bus: the tray icon is not shown ("));
    EXPECT_THAT(tray_errors().front(), HasSubstr(c.said));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(tray_errors().size(), 1u);
    EXPECT_FALSE(tray_->wait_for_exit(0ms)) << "the tray ended the process";
    tray_->signal(SIGTERM);
    EXPECT_EQ(tray_->wait_for_exit(patience), 128 + SIGTERM);
  }
}

TEST_F(tray_icon_test, when_the_bus_goes_away_it_says_so_and_keeps_waiting) {
  {
    fake_watcher watcher(bus_->address());
    start_tray("-");
    ASSERT_TRUE(watcher.wait_for_registration());
  }
  host_.reset();
  bus_.reset();
  ASSERT_TRUE(tray_said("Tallisk: the tray icon cannot be shown: the D-Bus session bus failed ("));
  EXPECT_FALSE(tray_->wait_for_exit(0ms)) << "the tray ended the process";
}

}  // namespace
}  // namespace tallisk
