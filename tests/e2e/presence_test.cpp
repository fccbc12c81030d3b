// The built program telling the user and the log what it does: its command line, the log
// file's lines of a run, and a copy that finds the port held by another program.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <fstream>
#include <optional>
#include <sstream>

#include "e2e/program_fixture.hpp"
#include "support/peers/notification_server.hpp"
#include "support/peers/virtual_display.hpp"
#include "support/peers/ws_test_client.hpp"
#include "support/peers/xclip_copy.hpp"

namespace tallisk::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string page_origin = "http://127.0.0.1:8000";

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class presence_test : public ::testing::Test {
 protected:
  std::vector<std::string> desktop() const {
    return {display.environment_entry(), bus.environment_entry()};
  }

  // The log holds `part` within a few seconds.
  bool log_shows(const std::string& part) {
    return eventually([&] { return contains(program.read_log(), part); });
  }

  virtual_display display;
  private_bus bus;
  notification_server notifications{bus.address()};
  installed_program program;
};

TEST_F(presence_test, help_version_and_unknown_arguments_print_and_end_without_starting) {
  struct run {
    std::vector<std::string> arguments;
    int status;
    std::string out;  // a part of standard output; empty: nothing there
    std::string err;  // a part of standard error; empty: nothing there
  };
  for (const auto& expected : std::vector<run>{
           {{"--help"}, 0, "Usage: tallisk [--config FILE]", ""},
           {{"--version"}, 0, "Tallisk " TALLISK_VERSION "\n", ""},
           {{"--allowed-origins"}, 0, "https://vemora.com\n", ""},
           {{"--allowed-origins", "--config", "/nonexistent/t.conf"},
            0,
            "https://vemora.com\n",
            "tallisk: /nonexistent/t.conf: does not exist"},
           {{"--bogus"}, 2, "", "tallisk: unknown argument '--bogus'\nUsage: tallisk"},
           {{"--config"}, 2, "", "tallisk: --config needs a file name\nUsage: tallisk"},
           {{"--browser-access"}, 2, "", "tallisk: --browser-access needs on or off\n"},
           {{"--browser-access", "yes"}, 2, "", "tallisk: --browser-access needs on or off\n"},
           {{"--config", "/etc/a.conf", "--browser-access=on"},
            2,
            "",
            "tallisk: --config does not go with --browser-access or --end-running\n"},
           {{"\x1b[31mred"}, 2, "", "unknown argument '\\u{1b}[31mred'"},
       }) {
    const std::string name = expected.arguments[0];
    auto running = program.start(desktop(), {}, expected.arguments);
    EXPECT_EQ(running->wait_for_exit(10s), expected.status) << name;
    const std::string out = program.read_stdout(), err = program.read_stderr();
    if (expected.out.empty()) {
      EXPECT_EQ(out, "") << name;
    } else {
      EXPECT_TRUE(contains(out, expected.out)) << name << ": " << out;
    }
    if (expected.err.empty()) {
      EXPECT_EQ(err, "") << name;
    } else {
      EXPECT_TRUE(contains(err, expected.err)) << name << ": " << err;
    }
    if (name == "--version") {
      EXPECT_EQ(out, "Tallisk " TALLISK_VERSION "\n");
    }
    // Nothing was started: no icon file, no log, no listening port.
    EXPECT_FALSE(fs::exists(program.folder() / "app_icon.ico")) << name;
    EXPECT_FALSE(fs::exists(program.log_file())) << name;
    EXPECT_FALSE(accepts_connections(boost::asio::ip::address_v4::loopback(), link_port)) << name;
  }
}

TEST_F(presence_test, end_running_ends_the_copies_of_this_program_file_and_no_other) {
  // What an installer runs before it replaces the file: every copy started from it ends
  // (as Quit ends it), and a copy of another file, here one in another folder, runs on.
  auto running = program.start(desktop());
  ASSERT_TRUE(eventually([] {
    return accepts_connections(boost::asio::ip::address_v4::loopback(), link_port);
  })) << program.read_stderr();
  installed_program elsewhere;
  auto other = elsewhere.start(desktop());
  ASSERT_TRUE(eventually([&] { return contains(elsewhere.read_log(), "settings: "); }));

  auto ending = program.start(desktop(), {}, {"--end-running"});
  EXPECT_EQ(ending->wait_for_exit(10s), 0);
  EXPECT_EQ(program.read_stdout(), "tallisk: ended 1 running copy\n");
  EXPECT_EQ(running->wait_for_exit(5s), 0);
  EXPECT_FALSE(other->wait_for_exit(300ms)) << "a copy of another program file was ended";

  auto none_left = program.start(desktop(), {}, {"--end-running"});
  EXPECT_EQ(none_left->wait_for_exit(10s), 0);
  EXPECT_EQ(program.read_stdout(), "tallisk: ended 0 running copies\n");
}

TEST_F(presence_test, config_names_the_settings_file_instead_of_the_usual_places) {
  // One beside the program that must not be read, and the one given.
  std::ofstream(program.folder() / "tallisk.conf") << "allowed_origins = http://beside.example\n";
  const fs::path given = program.folder() / "elsewhere" / "my settings.conf";
  fs::create_directories(given.parent_path());
  std::ofstream(given) << "allowed_origins = " << page_origin << "\n";

  // What the program prints for scripts is what it then allows.
  auto printing = program.start(desktop(), {}, {"--config", given.string(), "--allowed-origins"});
  EXPECT_EQ(printing->wait_for_exit(10s), 0);
  EXPECT_EQ(program.read_stdout(), page_origin + "\n");

  auto running = program.start(desktop(), {}, {"--config", given.string()});
  ASSERT_TRUE(eventually([] {
    return accepts_connections(boost::asio::ip::address_v4::loopback(), link_port);
  })) << program.read_stderr();
  ws_test_client page;
  EXPECT_EQ(page.connect(link_port, page_origin), 101u);
  ws_test_client beside;
  EXPECT_EQ(beside.connect(link_port, "http://beside.example"), 403u);
  EXPECT_TRUE(log_shows("settings: " + given.string() + "; allowed origins: " + page_origin))
      << program.read_log();
}

TEST_F(presence_test, a_missing_config_file_is_reported_and_the_default_origin_is_used) {
  const fs::path missing = program.folder() / "missing.conf";
  auto running = program.start(desktop(), {}, {"--config=" + missing.string()});
  auto calls = notifications.wait_for_calls(1, 10s);
  ASSERT_EQ(calls.size(), 1u) << program.read_stderr();
  EXPECT_EQ(calls[0].summary, "Tallisk: settings file not used");
  EXPECT_TRUE(contains(calls[0].body, missing.string() + ": does not exist")) << calls[0].body;
  EXPECT_TRUE(log_shows("allowed origins: https://vemora.com")) << program.read_log();
  EXPECT_FALSE(running->wait_for_exit(200ms));
}

TEST_F(presence_test, the_log_file_tells_the_run_without_what_was_copied) {
  std::ofstream(program.folder() / "tallisk.conf") << "allowed_origins = " << page_origin << "\n";
  auto running = program.start(desktop());
  ASSERT_TRUE(eventually([] {
    return accepts_connections(boost::asio::ip::address_v4::loopback(), link_port);
  })) << program.read_stderr();

  // A refused page with a long origin, which the quoting cuts short. (Control characters
  // never get this far: the HTTP parser refuses them with 400.)
  ws_test_client refused;
  EXPECT_EQ(refused.connect(link_port, "http://evil.example" + std::string(200, 'a')), 403u);
  ASSERT_TRUE(log_shows("refused a page with the origin 'http://evil.example" +
                        std::string(41, 'a') + "...': not in allowed_origins"))
      << program.read_log();

  std::optional<ws_test_client> page(std::in_place);
  EXPECT_EQ(page->connect(link_port, page_origin), 101u);
  ASSERT_TRUE(log_shows("a page from '" + page_origin + "' connected (1 page connected)"));

  const std::string code = "QZ-98765";
  auto copied = std::make_unique<xclip_copy>(display.name(), code);
  ASSERT_TRUE(page->receive()) << program.read_log();
  ASSERT_TRUE(log_shows("a copied part code went to 1 page"));

  page->close();
  page.reset();
  ASSERT_TRUE(log_shows("a page from '" + page_origin + "' left (0 pages connected)"));

  const std::string log = program.read_log();
  std::istringstream lines(log);
  std::vector<std::string> texts;
  for (std::string line; std::getline(lines, line);) {
    // Each line is whole and stamped with the local time.
    ASSERT_GT(line.size(), 26u) << line;
    EXPECT_EQ(line[4], '-') << line;
    EXPECT_EQ(line[19], ' ') << line;
    texts.push_back(line.substr(26));
  }
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(
      texts[0].rfind(
          "Tallisk: Tallisk " TALLISK_VERSION " started from " + program.folder().string(), 0),
      0u)
      << log;
  EXPECT_TRUE(contains(log, "settings: " + (program.folder() / "tallisk.conf").string() +
                                "; allowed origins: " + page_origin))
      << log;
  EXPECT_TRUE(contains(log, "icon file written: " + (program.folder() / "app_icon.ico").string()))
      << log;
  EXPECT_FALSE(contains(log, code)) << "a copied code went into the log";
  EXPECT_FALSE(contains(log, std::string(61, 'a'))) << "a refused origin is not cut short";
  // The same lines still go to standard error.
  EXPECT_TRUE(contains(program.read_stderr(), "Tallisk: a copied part code went to 1 page"));
}

TEST_F(presence_test, a_port_held_by_another_program_is_told_once_and_copied_codes_do_not_pile_up) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor holder(io, {boost::asio::ip::address_v4::loopback(), link_port});

  auto running = program.start(desktop());
  auto calls = notifications.wait_for_calls(1, 10s);
  ASSERT_EQ(calls.size(), 1u) << program.read_stderr();
  EXPECT_EQ(calls[0].app_name, "Tallisk");
  EXPECT_EQ(calls[0].summary, "Tallisk: already running");
  // The holder is this test, a program of the same user.
  EXPECT_TRUE(contains(calls[0].body, "Port 8765 is held by another of your programs"))
      << calls[0].body;
  EXPECT_TRUE(
      log_shows("Port 8765 is held by another of your programs. This copy serves no page"));

  // Each code copied now is taken off the queue and dropped, with no warning per copy.
  for (const std::string code : {"AB-12345", "CD-67890"}) {
    auto copied = std::make_unique<xclip_copy>(display.name(), code);
    std::this_thread::sleep_for(400ms);
  }
  EXPECT_TRUE(eventually([&] {
    const std::string log = program.read_log();
    const std::string dropped = "a copied part code was dropped: this copy serves no page";
    const auto first = log.find(dropped);
    return first != std::string::npos && log.find(dropped, first + 1) != std::string::npos;
  })) << program.read_log();
  EXPECT_EQ(notifications.calls().size(), 1u);
  EXPECT_FALSE(running->wait_for_exit(100ms)) << "its tray keeps running";
}

}  // namespace
}  // namespace tallisk::test
