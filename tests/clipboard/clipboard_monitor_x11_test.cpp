// The clipboard watcher reading the real X11 clipboard: copies made with xclip and with a
// selection owner of the test's own on a private Xvfb, messages taken off the real queue.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "clipboard/clipboard_monitor.hpp"
#include "link/message_queue.hpp"
#include "support/expected_texts.hpp"
#include "support/x_selection_owner.hpp"
#include "support/xclip_copy.hpp"
#include "support/virtual_display.hpp"

namespace tallisk {
namespace {

using namespace std::chrono_literals;
using test::expected_check_and_insert;

std::vector<std::string> take_all(message_queue& queue) {
  std::vector<std::string> texts;
  while (auto text = queue.try_take()) texts.push_back(std::move(*text));
  return texts;
}

class clipboard_monitor_x11_test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { display_ = std::make_unique<test::virtual_display>(); }
  static void TearDownTestSuite() { display_.reset(); }

  void SetUp() override {
    ::setenv("DISPLAY", display().c_str(), 1);
    ASSERT_TRUE(test::wait_for_clipboard_owner(display(), false, 5s));
  }

  static const std::string& display() { return display_->name(); }

  // Another program copies `bytes`; the program that copied before has quit.
  void copy(const std::string& bytes, const std::string& target = "UTF8_STRING") {
    copy_.reset();
    ASSERT_TRUE(test::wait_for_clipboard_owner(display(), false, 5s));
    copy_ = std::make_unique<test::xclip_copy>(display(), bytes, target);
  }

  std::u32string last_clipboard;
  shared_clipboard_text last_read;
  message_queue queue;

 private:
  static inline std::unique_ptr<test::virtual_display> display_;
  std::unique_ptr<test::xclip_copy> copy_;
};

TEST_F(clipboard_monitor_x11_test, queues_each_newly_copied_part_code_once) {
  struct step {
    const char* what;
    std::string utf8;
    // What the copy queues; polling again queues nothing more.
    std::vector<std::string> queued;
    std::string target = "UTF8_STRING";
  };
  const step steps[] = {
      {"the same code with spaces and a line break", "  AB-123\r\n", {}},
      {"a text too short", "xyz", {}},
      {"the code after another text", "  AB-123\r\n", {expected_check_and_insert("AB-123")}},
      {"the code again", "AB-123", {}},
      {"four letters", "ABCD", {}},
      {"five letters", "ABCDE", {expected_check_and_insert("ABCDE")}},
      {"five hyphens", "-----", {expected_check_and_insert("-----")}},
      {"umlauts and Arabic-Indic digits",
       "\xC3\x84\xC3\x96\xC3\x9C-\xD9\xA0\xD9\xA1\xD9\xA2",
       {expected_check_and_insert(R"(\u00c4\u00d6\u00dc-\u0660\u0661\u0662)")}},
      {"a combining mark (U+064E)", "ABC\xD9\x8E" "DE", {}},
      {"five mathematical bold capitals",
       "\xF0\x9D\x90\x80\xF0\x9D\x90\x81\xF0\x9D\x90\x82\xF0\x9D\x90\x83\xF0\x9D\x90\x84",
       {expected_check_and_insert(
           R"(\ud835\udc00\ud835\udc01\ud835\udc02\ud835\udc03\ud835\udc04)")}},
      // Read as empty text, which then counts as the last text seen.
      {"an image only", "\x89PNG\r\n\x1a\n", {}, "image/png"},
      {"the bold capitals after the image",
       "\xF0\x9D\x90\x80\xF0\x9D\x90\x81\xF0\x9D\x90\x82\xF0\x9D\x90\x83\xF0\x9D\x90\x84",
       {expected_check_and_insert(
           R"(\ud835\udc00\ud835\udc01\ud835\udc02\ud835\udc03\ud835\udc04)")}},
  };

  // What the clipboard holds at start is recorded, not sent.
  copy("AB-123");
  clipboard_first_read(last_clipboard, last_read);
  EXPECT_EQ(last_clipboard, U"AB-123");
  clipboard_poll(last_clipboard, last_read, queue);
  EXPECT_TRUE(take_all(queue).empty());

  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    copy(s.utf8, s.target);
    clipboard_poll(last_clipboard, last_read, queue);
    clipboard_poll(last_clipboard, last_read, queue);
    EXPECT_EQ(take_all(queue), s.queued);
  }
  EXPECT_EQ(last_clipboard, std::u32string(U"\U0001D400\U0001D401\U0001D402\U0001D403\U0001D404"));
}

TEST_F(clipboard_monitor_x11_test, a_large_text_on_the_clipboard_is_read_once) {
  std::string words;
  while (words.size() < (5u << 20)) words += "lorem ipsum ";
  test::x_selection_owner owner(display(), {.offers = {{"UTF8_STRING", words}}});
  clipboard_first_read(last_clipboard, last_read);
  const int first_read_requests = owner.requests();
  for (int poll = 0; poll < 10; ++poll) clipboard_poll(last_clipboard, last_read, queue);
  EXPECT_EQ(owner.requests(), first_read_requests);
  EXPECT_EQ(last_clipboard.size(), words.size() - 1) << "trimmed of its last space";
  EXPECT_TRUE(take_all(queue).empty());

  owner.copy({.offers = {{"UTF8_STRING", "AB-123"}}});
  clipboard_poll(last_clipboard, last_read, queue);
  EXPECT_EQ(take_all(queue),
            std::vector<std::string>{expected_check_and_insert("AB-123")});
}

TEST_F(clipboard_monitor_x11_test, failed_reads_change_nothing) {
  copy("AB-123");
  clipboard_first_read(last_clipboard, last_read);
  {
    test::x_selection_owner silent(display(),
                                   {.offers = {{"UTF8_STRING", "XY-789"}}, .answers = false});
    clipboard_poll(last_clipboard, last_read, queue);
    EXPECT_EQ(last_clipboard, U"AB-123");
  }
  // Compared with the last text seen before the failure: the same code sends nothing.
  copy("AB-123");
  clipboard_poll(last_clipboard, last_read, queue);
  EXPECT_TRUE(take_all(queue).empty());
  copy("XY-789");
  clipboard_poll(last_clipboard, last_read, queue);
  EXPECT_EQ(take_all(queue),
            std::vector<std::string>{expected_check_and_insert("XY-789")});
}

}  // namespace
}  // namespace tallisk
