// The built program from end to end: copies made with xclip reach connected pages, pages'
// notification requests reach the desktop's notification server, and a copy with no page
// connected brings up the warning instead.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "e2e/program_fixture.hpp"
#include "link/missing_browser_warning.hpp"
#include "support/helpers/expected_texts.hpp"
#include "support/peers/notification_server.hpp"
#include "support/peers/virtual_display.hpp"
#include "support/peers/ws_test_client.hpp"
#include "support/peers/xclip_copy.hpp"

namespace tallisk::test {
namespace {

using namespace std::chrono_literals;

const std::string page_origin = "http://127.0.0.1:8000";

class link_test : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(program.folder() / "tallisk.conf") << "allowed_origins = " << page_origin << "\n";
    running = start(program);
  }

  std::unique_ptr<child_process> start(const installed_program& p) {
    auto process = p.start({display.environment_entry(), bus.environment_entry()});
    EXPECT_TRUE(eventually([] {
      return accepts_connections(boost::asio::ip::address_v4::loopback(), link_port);
    })) << p.read_stderr();
    return process;
  }

  // A page connected from the allowed origin.
  std::unique_ptr<ws_test_client> page() {
    auto client = std::make_unique<ws_test_client>();
    EXPECT_EQ(client->connect(link_port, page_origin), 101u);
    return client;
  }

  // A copy in another program; it stays the clipboard's until the next one.
  void copy(const std::string& text) {
    clipboard.reset();
    clipboard = std::make_unique<xclip_copy>(display.name(), text);
  }

  virtual_display display;
  private_bus bus;
  notification_server notifications{bus.address()};
  installed_program program;
  std::unique_ptr<child_process> running;
  std::unique_ptr<xclip_copy> clipboard;
};

TEST_F(link_test, copied_part_codes_reach_every_connected_page_as_the_exact_text) {
  auto first = page();
  auto second = page();
  const std::pair<std::string, std::string> copies[] = {
      {"  AB-123\r\n", "AB-123"},
      {"xyz", ""},  // no part code: nothing is sent, the next copy shows it
      {"\u00c4\u00d6\u00dc-\u0660\u0661\u0662", R"(\u00c4\u00d6\u00dc-\u0660\u0661\u0662)"},
      {"\U0001D400\U0001D401\U0001D402\U0001D403\U0001D404",
       R"(\ud835\udc00\ud835\udc01\ud835\udc02\ud835\udc03\ud835\udc04)"},
      {"AB-123", "AB-123"},
  };
  for (const auto& [text, part_json] : copies) {
    auto copied_at = std::chrono::steady_clock::now();
    copy(text);
    if (part_json.empty()) {
      std::this_thread::sleep_for(300ms);
      continue;
    }
    for (auto* client : {first.get(), second.get()}) {
      EXPECT_EQ(client->receive(), expected_check_and_insert(part_json));
      EXPECT_TRUE(client->last_was_text());
    }
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - copied_at);
    std::cout << "copy to page: " << took.count() << " ms\n";
  }
}

TEST_F(link_test, pages_notification_requests_reach_the_notification_server) {
  auto client = page();
  client->send(R"({"action": "show_notification", "title": "Vemora", "msg": "AB-123 added"})");
  // The same kind of request as UTF-16 in a binary message, with the error flag.
  const std::u16string request =
      uR"({"action": "show_notification", "title": "T", "msg": "\u0645", "is_error": true})";
  std::string utf16le;
  for (char16_t unit : request) {
    utf16le += static_cast<char>(unit & 0xFF);
    utf16le += static_cast<char>(unit >> 8);
  }
  client->send(utf16le, true);

  auto calls = notifications.wait_for_calls(2, 10s);
  ASSERT_EQ(calls.size(), 2u) << program.read_stdout();
  EXPECT_EQ(calls[0].app_name, "Tallisk");
  EXPECT_EQ(calls[0].summary, "Vemora");
  EXPECT_EQ(calls[0].body, "AB-123 added");
  EXPECT_EQ(calls[1].summary, "T");
  EXPECT_EQ(calls[1].body, "\u0645");
  EXPECT_NE(calls[0].app_icon, calls[1].app_icon) << "the error flag shows";
}

TEST_F(link_test, with_no_page_each_copied_code_brings_the_warning_and_is_dropped) {
  copy("AB-123");
  ASSERT_EQ(notifications.wait_for_calls(1, 10s).size(), 1u);
  copy("CD-456");
  auto calls = notifications.wait_for_calls(2, 10s);
  ASSERT_EQ(calls.size(), 2u);
  for (const auto& call : calls) {
    EXPECT_EQ(call.app_name, "Tallisk");
    EXPECT_EQ(call.summary, missing_browser_title);
  }
  // A page that connects later receives only what is copied after it came.
  auto late = page();
  copy("EF-789");
  EXPECT_EQ(late->receive(), expected_check_and_insert("EF-789"));
  EXPECT_EQ(notifications.calls().size(), 2u);
}

// Listening sockets on `port` from the kernel's tables, as "address:port" in hex.
std::vector<std::string> listeners_on(unsigned short port) {
  std::vector<std::string> found;
  char wanted[8];
  std::snprintf(wanted, sizeof wanted, ":%04X", port);
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state;
      fields >> slot >> local >> remote >> state;
      if (state == "0A" && local.size() > 5 && local.substr(local.size() - 5) == wanted)
        found.push_back(local);
    }
  }
  return found;
}

TEST_F(link_test, listens_on_the_ipv4_loopback_address_only) {
  EXPECT_EQ(listeners_on(link_port), std::vector<std::string>{"0100007F:223D"});
  EXPECT_FALSE(accepts_connections(boost::asio::ip::address_v6::loopback(), link_port));
}

TEST_F(link_test, a_second_copy_runs_without_serving_and_the_first_goes_on) {
  installed_program second;
  auto second_running = second.start({display.environment_entry(), bus.environment_entry()});
  EXPECT_FALSE(second_running->wait_for_exit(1500ms)) << second.read_stderr();
  auto client = page();
  copy("AB-123");
  EXPECT_EQ(client->receive(), expected_check_and_insert("AB-123"));
  // The first copy's clipboard watcher sent it; the second one's had nowhere to send it,
  // and dropped it without a warning. The second told the user once why it serves no page.
  auto calls = notifications.wait_for_calls(1, 10s);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].summary, "Tallisk: already running");
  EXPECT_TRUE(eventually([&] {
    return second.read_log().find("a copied part code was dropped: this copy serves no page") !=
           std::string::npos;
  })) << second.read_log();
  EXPECT_EQ(notifications.calls().size(), 1u);
}

}  // namespace
}  // namespace tallisk::test
