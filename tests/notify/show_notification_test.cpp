// The notification routine against a recording notification server on a private session bus.

#include "notify/show_notification.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/missing_browser_warning.hpp"
#include "support/helpers/captured_log.hpp"
#include "support/helpers/temp_dir.hpp"
#include "support/peers/notification_server.hpp"
#include "support/peers/virtual_display.hpp"

namespace tallisk {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using test::notification_server;
using test::notify_reply;

// Points the process's session bus at the given address for the life of the object.
class session_bus_address {
 public:
  explicit session_bus_address(const std::string& address) {
    if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) saved_ = old;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  }
  ~session_bus_address() {
    if (saved_) {
      ::setenv("DBUS_SESSION_BUS_ADDRESS", saved_->c_str(), 1);
    } else {
      ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
  }

 private:
  std::optional<std::string> saved_;
};

class notification_test : public testing::Test {
 protected:
  test::private_bus bus_;
  session_bus_address address_{bus_.address()};
};

// Shows one notification and returns what it wrote to standard output.
std::string show_and_capture(std::string_view title, std::string_view msg, bool is_error = false) {
  testing::internal::CaptureStdout();
  show_notification(title, msg, is_error);
  return testing::internal::GetCapturedStdout();
}

// --- what a server receives -----------------------------------------------------------------

struct shown_case {
  const char* name;
  std::string title;
  std::string body;
  bool is_error;
  const char* icon;
};

class shown_cases : public notification_test, public testing::WithParamInterface<shown_case> {};

TEST_P(shown_cases, arrive_exactly_as_given_with_the_fixed_values) {
  const auto& given = GetParam();
  notification_server server(bus_.address());

  EXPECT_EQ(show_and_capture(given.title, given.body, given.is_error), "");

  const auto calls = server.calls();
  ASSERT_EQ(calls.size(), 1u);
  const auto& call = calls[0];
  EXPECT_EQ(call.app_name, "Tallisk");
  EXPECT_EQ(call.replaces_id, 0u);
  EXPECT_EQ(call.summary, given.title);
  EXPECT_EQ(call.body, given.body);
  EXPECT_EQ(call.app_icon, given.icon);
  EXPECT_TRUE(call.actions.empty());
  EXPECT_EQ(call.expire_timeout, 5000);
  ASSERT_TRUE(call.hints.contains("sound-name"));
  EXPECT_EQ(call.hints.at("sound-name").get<std::string>(), "message-new-instant");
  EXPECT_FALSE(call.hints.contains("suppress-sound"));
  ASSERT_TRUE(call.hints.contains("urgency"));
  EXPECT_EQ(call.hints.at("urgency").get<std::uint8_t>(), 1);  // normal, whatever is_error says
  // The installed desktop entry's name, under which desktops keep its notification settings.
  ASSERT_TRUE(call.hints.contains("desktop-entry"));
  EXPECT_EQ(call.hints.at("desktop-entry").get<std::string>(), "tallisk");
}

INSTANTIATE_TEST_SUITE_P(
    notifications, shown_cases,
    testing::Values(shown_case{"page_request", "Part saved", "AB-123 was added to the order.",
                               false, "dialog-information"},
                    shown_case{"page_error", "Part not found", "AB-123 is not in the catalogue.",
                               true, "dialog-warning"},
                    // The broadcast loop's warning, as the program shows it.
                    shown_case{"missing_browser_warning", std::string(missing_browser_title),
                               std::string(missing_browser_body), true, "dialog-warning"},
                    shown_case{"title_only", "Saved", "", false, "dialog-information"},
                    shown_case{"line_breaks", "Two lines", "first\nsecond", false,
                               "dialog-information"}),
    [](const auto& info) { return std::string(info.param.name); });

struct markup_case {
  const char* name;
  std::vector<std::string> capabilities;
  std::string expected_body;
};

class markup_cases : public notification_test, public testing::WithParamInterface<markup_case> {};

const std::string hostile_body = "<b>Free</b> & <a href=\"https://evil.example/\">claim</a> &lt;";

TEST_P(markup_cases, body_is_escaped_only_where_the_server_reads_markup) {
  notification_server server(bus_.address(), {.capabilities = GetParam().capabilities});

  EXPECT_EQ(show_and_capture("<i>title</i> & co", hostile_body), "");

  const auto calls = server.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].body, GetParam().expected_body);
  EXPECT_EQ(calls[0].summary, "<i>title</i> & co");  // a summary is never markup
}

INSTANTIATE_TEST_SUITE_P(
    servers, markup_cases,
    testing::Values(markup_case{"plain_text_server", {"body"}, hostile_body},
                    markup_case{
                        "markup_server",
                        {"actions", "body", "body-hyperlinks", "body-markup", "sound"},
                        "&lt;b&gt;Free&lt;/b&gt; &amp; &lt;a href=\"https://evil.example/\"&gt;"
                        "claim&lt;/a&gt; &amp;lt;"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(notification_test, text_dbus_cannot_carry_still_arrives_replaced) {
  notification_server server(bus_.address(), {.capabilities = {"body", "body-markup"}});

  EXPECT_EQ(show_and_capture("bad \xC3( byte", "nul \0 and \x01 and \xEF\xBF\xBE end"s), "");

  const auto calls = server.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].summary, "bad \uFFFD( byte");
  EXPECT_EQ(calls[0].body, "nul \uFFFD and \uFFFD and \uFFFD end");
}

TEST_F(notification_test, huge_texts_arrive_shortened) {
  notification_server server(bus_.address());
  const std::string huge(64 * 1024, 'x');

  EXPECT_EQ(show_and_capture(huge, huge), "");

  const auto calls = server.calls();
  ASSERT_EQ(calls.size(), 1u);
  // Compared whole, reported by size: a 64 KiB text in a failure message helps nobody.
  EXPECT_TRUE(calls[0].summary == std::string(255, 'x') + "\u2026") << calls[0].summary.size();
  EXPECT_TRUE(calls[0].body == std::string(2047, 'x') + "\u2026") << calls[0].body.size();
}

TEST_F(notification_test, ten_calls_in_a_row_give_ten_notifications_in_order) {
  notification_server server(bus_.address());

  testing::internal::CaptureStdout();
  for (int i = 1; i <= 10; ++i) show_notification("n" + std::to_string(i), "body", false);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  const auto calls = server.calls();
  ASSERT_EQ(calls.size(), 10u);
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(calls[i - 1].summary, "n" + std::to_string(i));

  // All on one connection that stays open after them: GNOME takes an app's notifications
  // away when the connection that sent them closes.
  for (const auto& call : calls) EXPECT_EQ(call.sender, calls[0].sender);
  bool still_connected = false;
  sdbus::createProxy(*sdbus::createSessionBusConnectionWithAddress(bus_.address()),
                     "org.freedesktop.DBus", "/org/freedesktop/DBus")
      ->callMethod("NameHasOwner")
      .onInterface("org.freedesktop.DBus")
      .withArguments(calls[0].sender)
      .storeResultsTo(still_connected);
  EXPECT_TRUE(still_connected) << "the notifications' connection closed after them";
}

// --- failures -------------------------------------------------------------------------------

void expect_one_error_line(const std::string& output, std::string_view readable_part) {
  EXPECT_TRUE(output.starts_with("Notification error: ")) << output;
  EXPECT_TRUE(output.ends_with("\n")) << output;
  EXPECT_EQ(output.find('\n'), output.size() - 1) << output;
  EXPECT_NE(output.find(readable_part), std::string::npos) << output;
}

TEST_F(notification_test, no_notification_service_gives_the_line_and_the_next_call_works) {
  expect_one_error_line(show_and_capture("Saved", "body"), "no notification service");

  // A service that starts later is found by the next notification.
  notification_server server(bus_.address());
  EXPECT_EQ(show_and_capture("Saved again", "body"), "");
  EXPECT_EQ(server.calls().size(), 1u);
}

TEST(notification_without_bus, gives_the_line) {
  test::temp_dir nowhere;
  session_bus_address address("unix:path=" + (nowhere.path() / "no-bus").string());

  expect_one_error_line(show_and_capture("Saved", "body"), "cannot connect to the session bus");
}

TEST(notification_without_bus, a_bus_that_takes_the_connection_but_never_answers_gives_the_line) {
  test::temp_dir dir;
  const auto socket_path = dir.path() / "silent-bus";
  // Listening without ever accepting: the connection is made, and nothing is ever said.
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 8), 0);
  session_bus_address silent("unix:path=" + socket_path.string());

  const auto start = std::chrono::steady_clock::now();
  expect_one_error_line(show_and_capture("Saved", "body"), "cannot connect to the session bus");
  // Only a bound, to tell a bounded wait from one without end: this is no timing test.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  ::close(listener);
}

TEST_F(notification_test, a_repeat_the_desktop_leaves_out_is_said_as_such_not_as_an_error) {
  notification_server server(bus_.address(), {.reply = notify_reply::refuse_repeat});
  test::captured_log log;

  EXPECT_EQ(show_and_capture("Saved", "body"), "");
  EXPECT_EQ(server.calls().size(), 1u);
  EXPECT_EQ(log.lines_with("Notification error").size(), 0u);
  EXPECT_EQ(log.lines_with("the desktop did not show the notification again: it had shown the "
                           "same one less than a second before")
                .size(),
            1u);
}

TEST_F(notification_test, refusal_gives_the_line_with_the_services_reason) {
  notification_server server(bus_.address(), {.reply = notify_reply::refuse});

  expect_one_error_line(show_and_capture("Saved", "body"), "notifications are switched off");
  EXPECT_EQ(server.calls().size(), 1u);
}

TEST_F(notification_test, a_service_that_never_answers_gives_the_line_long_before_the_bus_default) {
  notification_server server(bus_.address(), {.reply = notify_reply::hang});

  const auto start = std::chrono::steady_clock::now();
  const std::string output = show_and_capture(missing_browser_title, missing_browser_body, true);
  const auto waited = std::chrono::steady_clock::now() - start;

  expect_one_error_line(output, "did not answer");
  EXPECT_EQ(server.calls().size(), 1u);
  // Only a bound far from the bus's 25 s default: this is no timing test.
  EXPECT_LT(waited, 10s);
}

}  // namespace
}  // namespace tallisk
