// The built program in a Wayland session: copies made with wl-copy in a headless Sway reach a
// connected page. The program's X display holds a code of its own all along, so only the
// Wayland reader can be the one that sent what the page receives.
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <optional>
#include <thread>

#include "e2e/program_fixture.hpp"
#include "support/helpers/expected_texts.hpp"
#include "support/peers/notification_server.hpp"
#include "support/peers/virtual_display.hpp"
#include "support/peers/wayland_session.hpp"
#include "support/peers/ws_test_client.hpp"
#include "support/peers/xclip_copy.hpp"

namespace tallisk::test {
namespace {

using namespace std::chrono_literals;

const std::string page_origin = "http://127.0.0.1:8000";
const std::string wayland_choice_line =
    "clipboard: read through the Wayland compositor's data-control "
    "(zwlr_data_control_manager_v1)";

// Holds the program still (SIGSTOP) while it lives, so that what happens meanwhile falls
// between two of its reads.
class paused_program {
 public:
  explicit paused_program(child_process& program) : program_(program) { program_.signal(SIGSTOP); }
  ~paused_program() { program_.signal(SIGCONT); }
  paused_program(const paused_program&) = delete;
  paused_program& operator=(const paused_program&) = delete;

 private:
  child_process& program_;
};

class wayland_link_test : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(program.folder() / "tallisk.conf") << "allowed_origins = " << page_origin << "\n";
    // Held before the program starts: recorded by its first read, not sent.
    copy("ST-000");
    running = program.start({display.environment_entry(), bus.environment_entry(),
                             "WAYLAND_DISPLAY=" + session.socket().string()});
    ASSERT_TRUE(eventually([] {
      return accepts_connections(boost::asio::ip::address_v4::loopback(), link_port);
    })) << program.read_stderr();
    // Logged as the clipboard thread makes its first read.
    ASSERT_TRUE(eventually([&] {
      return program.read_log().find(wayland_choice_line) != std::string::npos;
    })) << program.read_log();
    page.emplace();
    ASSERT_EQ(page->connect(link_port, page_origin), 101u);
  }

  // A copy in a native Wayland program; it stays the clipboard's until the next one, which
  // takes it over with no empty clipboard in between.
  void copy(const std::string& text) {
    auto next = std::make_unique<wl_copy>(session, text);
    if (wayland_clipboard) {
      ASSERT_TRUE(wayland_clipboard->wait_until_replaced());
    }
    wayland_clipboard = std::move(next);
  }

  virtual_display display;
  // A code on the X side that no step copies: received, it would show the X11 reader.
  xclip_copy x_clipboard{display.name(), "X1-999"};
  wayland_session session;
  private_bus bus;
  notification_server notifications{bus.address()};
  installed_program program;
  std::unique_ptr<child_process> running;
  std::unique_ptr<wl_copy> wayland_clipboard;
  std::optional<ws_test_client> page;
};

TEST_F(wayland_link_test, copied_codes_reach_the_page_exactly_once_through_data_control) {
  struct step {
    const char* what;
    std::string copied;
    // Empty: nothing is sent; the next code received shows that nothing came in between.
    std::string part_json;
  };
  const step steps[] = {
      {"a code with spaces and a line break", "  AB-123\r\n", "AB-123"},
      {"the same code copied again", "AB-123", ""},
      {"a text too short", "xyz", ""},
      {"four letters", "ABCD", ""},
      {"a combining mark",
       "ABC\u064e"
       "DE",
       ""},
      {"umlauts and Arabic-Indic digits", "\u00c4\u00d6\u00dc-\u0660\u0661\u0662",
       R"(\u00c4\u00d6\u00dc-\u0660\u0661\u0662)"},
      {"five mathematical bold capitals", "\U0001D400\U0001D401\U0001D402\U0001D403\U0001D404",
       R"(\ud835\udc00\ud835\udc01\ud835\udc02\ud835\udc03\ud835\udc04)"},
      {"a sentence", "hello world, how are you?", ""},
      {"the first code after other texts", "AB-123", "AB-123"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    copy(s.copied);
    if (s.part_json.empty()) {
      // Three of the program's polls: time to have sent anything it would send.
      std::this_thread::sleep_for(300ms);
      continue;
    }
    EXPECT_EQ(page->receive(), expected_check_and_insert(s.part_json)) << program.read_log();
    EXPECT_TRUE(page->last_was_text());
  }

  {
    // Replaced twice between two reads: the first text is never seen, the last sent once.
    paused_program paused(*running);
    copy("XY-789");
    copy("CD-456");
  }
  EXPECT_EQ(page->receive(), expected_check_and_insert("CD-456"));
  copy("EF-321");
  EXPECT_EQ(page->receive(), expected_check_and_insert("EF-321"));

  EXPECT_TRUE(notifications.calls().empty()) << "no warning while a page is connected";
  const std::string log = program.read_log();
  for (const char* copied : {"AB-123", "CD-456", "XY-789"})
    EXPECT_EQ(log.find(copied), std::string::npos) << "what is copied stays out of the log";
}

}  // namespace
}  // namespace tallisk::test
