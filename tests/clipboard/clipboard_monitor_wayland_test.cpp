// The clipboard watcher in a Wayland session: copies made with wl-copy and with a data-control
// source of the test's own in a headless Sway, read through data-control, messages taken off
// the real queue.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "clipboard/clipboard_monitor.hpp"
#include "link/message_queue.hpp"
#include "support/wayland_session.hpp"

namespace tallisk {
namespace {

std::vector<std::string> take_all(message_queue& queue) {
  std::vector<std::string> texts;
  while (auto text = queue.try_take()) texts.push_back(std::move(*text));
  return texts;
}

std::vector<std::string> queued_part(const std::string& json_part) {
  return {R"({"action": "check_and_insert", "part": ")" + json_part + R"("})"};
}

class clipboard_monitor_wayland_test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    session_ = std::make_unique<test::wayland_session>();
    // A Wayland session with no X server: only the data-control reader can see copies.
    ::setenv("WAYLAND_DISPLAY", session_->socket().c_str(), 1);
    ::unsetenv("DISPLAY");
  }
  static void TearDownTestSuite() { session_.reset(); }

  void SetUp() override { ASSERT_TRUE(test::wait_for_empty_selection(session())); }

  static const test::wayland_session& session() { return *session_; }

  // Another program copies `bytes`; the program that copied before has quit.
  void copy(const std::string& bytes, const std::string& mime_type = "") {
    end_copies();
    copy_ = std::make_unique<test::wl_copy>(session(), bytes, mime_type);
  }
  void copy_from_own_source(test::source_options options) {
    end_copies();
    source_ = std::make_unique<test::data_control_source>(session(), std::move(options));
  }
  void end_copies() {
    copy_.reset();
    source_.reset();
    ASSERT_TRUE(test::wait_for_empty_selection(session()));
  }

  kept_clipboard_text last_clipboard;
  message_queue queue;
  std::unique_ptr<test::data_control_source> source_;

 private:
  static inline std::unique_ptr<test::wayland_session> session_;
  std::unique_ptr<test::wl_copy> copy_;
};

TEST_F(clipboard_monitor_wayland_test, queues_each_newly_copied_part_code_once) {
  struct step {
    const char* what;
    std::string utf8;
    // What the copy queues; polling again queues nothing more.
    std::vector<std::string> queued;
    // Empty: wl-copy tells text by itself and offers it in all its text types.
    std::string mime_type = "";
  };
  const step steps[] = {
      {"the same code with spaces and a line break", "  AB-123\r\n", {}},
      {"a text too short", "xyz", {}},
      {"the code after another text", "  AB-123\r\n", queued_part("AB-123")},
      {"the code again", "AB-123", {}},
      {"four letters", "ABCD", {}},
      {"five letters", "ABCDE", queued_part("ABCDE")},
      {"five hyphens", "-----", queued_part("-----")},
      {"umlauts and Arabic-Indic digits",
       "\xC3\x84\xC3\x96\xC3\x9C-\xD9\xA0\xD9\xA1\xD9\xA2",
       queued_part(R"(\u00c4\u00d6\u00dc-\u0660\u0661\u0662)")},
      {"a combining mark (U+064E)", "ABC\xD9\x8E" "DE", {}},
      {"five mathematical bold capitals",
       "\xF0\x9D\x90\x80\xF0\x9D\x90\x81\xF0\x9D\x90\x82\xF0\x9D\x90\x83\xF0\x9D\x90\x84",
       queued_part(R"(\ud835\udc00\ud835\udc01\ud835\udc02\ud835\udc03\ud835\udc04)")},
      {"a code offered as UTF8_STRING only", "XY-789", queued_part("XY-789"), "UTF8_STRING"},
      {"a code offered as text/plain only", "ZZ-456", queued_part("ZZ-456"), "text/plain"},
      // Read as empty text, which then counts as the last text seen.
      {"an image only", "\x89PNG\r\n\x1a\n", {}, "image/png"},
      {"the last code after the image", "ZZ-456", queued_part("ZZ-456")},
  };

  // What the clipboard holds at start is recorded, not sent.
  copy("AB-123");
  clipboard_first_read(last_clipboard);
  EXPECT_EQ(last_clipboard.trimmed(), "AB-123");
  clipboard_poll(last_clipboard, queue);
  EXPECT_TRUE(take_all(queue).empty());

  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    copy(s.utf8, s.mime_type);
    clipboard_poll(last_clipboard, queue);
    clipboard_poll(last_clipboard, queue);
    EXPECT_EQ(take_all(queue), s.queued);
  }
  EXPECT_EQ(last_clipboard.trimmed(), "ZZ-456");
}

TEST_F(clipboard_monitor_wayland_test, an_unchanged_selection_is_transferred_once) {
  std::string words;
  while (words.size() < (5u << 20)) words += "lorem ipsum ";
  copy_from_own_source({.offers = {{"text/plain;charset=utf-8", words}}});
  clipboard_first_read(last_clipboard);
  const int first_read_requests = source_->requests();
  EXPECT_EQ(first_read_requests, 1);
  for (int poll = 0; poll < 10; ++poll) clipboard_poll(last_clipboard, queue);
  EXPECT_EQ(source_->requests(), first_read_requests);
  EXPECT_EQ(last_clipboard.trimmed().size(), words.size() - 1) << "trimmed of its last space";
  EXPECT_TRUE(take_all(queue).empty());

  copy("AB-123");
  clipboard_poll(last_clipboard, queue);
  EXPECT_EQ(take_all(queue), queued_part("AB-123"));
}

TEST_F(clipboard_monitor_wayland_test, copies_between_two_polls_send_only_the_last_text_once) {
  copy("AB-123");
  clipboard_first_read(last_clipboard);
  // Replaced twice before the next poll: the first text is never seen.
  copy("XY-789");
  copy("CD-456");
  clipboard_poll(last_clipboard, queue);
  EXPECT_EQ(take_all(queue), queued_part("CD-456"));
  // The same text copied anew, by another program, between two polls.
  copy_from_own_source({.offers = {{"text/plain;charset=utf-8", "CD-456"}}});
  clipboard_poll(last_clipboard, queue);
  EXPECT_EQ(source_->requests(), 1) << "a new selection is read";
  EXPECT_TRUE(take_all(queue).empty());
}

TEST_F(clipboard_monitor_wayland_test, owners_that_do_not_deliver_change_nothing) {
  struct owner {
    const char* what;
    test::source_options options;
  };
  const owner owners[] = {
      {"an owner that never writes",
       {.offers = {{"text/plain;charset=utf-8", "XY-789"}},
        .silent = {"text/plain;charset=utf-8"}}},
      {"a text larger than 16 MiB",
       {.offers = {{"text/plain;charset=utf-8", std::string((16u << 20) + 1, 'A')}}}},
  };
  for (const auto& o : owners) {
    SCOPED_TRACE(o.what);
    copy("AB-123");
    clipboard_first_read(last_clipboard);
    copy_from_own_source(o.options);
    clipboard_poll(last_clipboard, queue);
    clipboard_poll(last_clipboard, queue);
    EXPECT_TRUE(take_all(queue).empty());
    EXPECT_EQ(source_->requests(), 1) << "asked once, not at every poll";
    // The watcher goes on: the next copy is seen.
    copy("XY-789");
    clipboard_poll(last_clipboard, queue);
    EXPECT_EQ(take_all(queue), queued_part("XY-789"));
  }
}

TEST_F(clipboard_monitor_wayland_test, the_password_manager_hint_is_honoured) {
  struct hinted {
    const char* what;
    test::source_options options;
    std::vector<std::string> queued;
  };
  const std::string text_type = "text/plain;charset=utf-8";
  const std::string hint = "x-kde-passwordManagerHint";
  const hinted copies[] = {
      {"marked secret", {.offers = {{text_type, "PW-1234"}, {hint, "secret"}}}, {}},
      {"a mark that is never written",
       {.offers = {{text_type, "PW-1234"}, {hint, "secret"}}, .silent = {hint}},
       {}},
      {"marked as something else", {.offers = {{text_type, "PW-1234"}, {hint, "public"}}},
       queued_part("PW-1234")},
  };
  for (const auto& c : copies) {
    SCOPED_TRACE(c.what);
    copy("AB-123");
    clipboard_first_read(last_clipboard);
    copy_from_own_source(c.options);
    clipboard_poll(last_clipboard, queue);
    EXPECT_EQ(take_all(queue), c.queued);
  }
}

}  // namespace
}  // namespace tallisk
