// read_clipboard_text against a real X server, with xclip and with owners of the test's own.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/clipboard/clipboard.hpp"
#include "support/peers/virtual_display.hpp"
#include "support/peers/x_selection_owner.hpp"
#include "support/peers/xclip_copy.hpp"
#include "text/utf8.hpp"

namespace tallisk {
namespace {

using namespace std::chrono_literals;
using test::clipboard_content;
using test::x_selection_owner;
using test::xclip_copy;

constexpr auto settle_timeout = 5s;

// Expectations are written in code points; the clipboard operation hands out UTF-8.
std::string utf8(std::u32string_view text) { return utf8_from_code_points(text); }

// Runs `scenario` on a thread of its own, which starts with no clipboard state of the
// thread that reads in the other tests.
void on_new_thread(const std::function<void()>& scenario) { std::thread(scenario).join(); }

int count_of(const std::string& text, const std::string& part) {
  int count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class clipboard_x11_test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Run from a Wayland desktop, the reader would watch that desktop's clipboard instead.
    ::unsetenv("WAYLAND_DISPLAY");
    display_ = std::make_unique<test::virtual_display>();
    ::setenv("DISPLAY", display_->name().c_str(), 1);
  }
  static void TearDownTestSuite() { display_.reset(); }

  void SetUp() override {
    ::setenv("DISPLAY", display().c_str(), 1);
    // Each test starts from an empty clipboard, not from what the last one left.
    ASSERT_TRUE(test::wait_for_clipboard_owner(display(), false, settle_timeout));
  }

  static const std::string& display() { return display_->name(); }

 private:
  static inline std::unique_ptr<test::virtual_display> display_;
};

TEST_F(clipboard_x11_test, reads_what_xclip_copied_code_point_for_code_point) {
  struct copy_case {
    std::string utf8;
    std::u32string expected;
  };
  const copy_case cases[] = {
      {"AB-123", U"AB-123"},
      {"\xC3\x84\xC3\x96\xC3\x9C-\xD9\xA0\xD9\xA1\xD9\xA2", U"ÄÖÜ-٠١٢"},
      // Mathematical bold capitals, four bytes each in UTF-8.
      {"\xF0\x9D\x90\x80\xF0\x9D\x90\x81\xF0\x9D\x90\x82", U"\U0001D400\U0001D401\U0001D402"},
      // The text as it is: trimming belongs to the watcher.
      {"  AB-123\r\n", U"  AB-123\r\n"},
      {"a\xFF"
       "b",
       U"a\uFFFDb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    {
      xclip_copy copy(display(), c.utf8);
      EXPECT_EQ(*read_clipboard_text(), utf8(c.expected));
    }
    ASSERT_TRUE(test::wait_for_clipboard_owner(display(), false, settle_timeout));
  }
}

TEST_F(clipboard_x11_test, reads_a_text_that_xclip_sends_in_incr_chunks) {
  // 3 MB of multi-byte characters: chunk borders fall inside UTF-8 sequences.
  std::string bytes;
  std::u32string expected;
  while (bytes.size() < 3'000'000) {
    bytes += "\xC3\x84-\xD9\xA0 \xF0\x9D\x90\x80 line\n";
    expected += U"Ä-٠ \U0001D400 line\n";
  }
  xclip_copy copy(display(), bytes);
  EXPECT_EQ(*read_clipboard_text(), utf8(expected));
}

TEST_F(clipboard_x11_test, reads_what_holds_no_text_as_empty) {
  EXPECT_EQ(*read_clipboard_text(), "") << "nobody owns the clipboard";
  {
    xclip_copy image(display(), "\x89PNG\r\n\x1a\n", "image/png");
    EXPECT_EQ(*read_clipboard_text(), "") << "an image only";
  }
  ASSERT_TRUE(test::wait_for_clipboard_owner(display(), false, settle_timeout));
  {
    // Larger than a text is ever read; what comes after shows that the transfer given up
    // leaves nothing behind.
    xclip_copy huge(display(), std::string(17 << 20, 'x'));
    EXPECT_EQ(*read_clipboard_text(), "") << "a text above 16 MiB";
  }
  ASSERT_TRUE(test::wait_for_clipboard_owner(display(), false, settle_timeout));
  xclip_copy after(display(), "AB-123");
  EXPECT_EQ(*read_clipboard_text(), utf8(U"AB-123"));
}

TEST_F(clipboard_x11_test, reads_latin1_from_an_owner_without_utf8) {
  xclip_copy copy(display(), "caf\xE9 \xC4-1", "STRING");
  EXPECT_EQ(*read_clipboard_text(), utf8(U"café Ä-1"));
}

TEST_F(clipboard_x11_test, takes_text_as_owners_offer_it) {
  using offers = std::map<std::string, std::string>;
  struct owner_case {
    const char* name;
    offers offered;
    bool lists_targets;
    std::u32string expected;
  };
  const owner_case cases[] = {
      {"secret from a password manager",
       {{"UTF8_STRING", "hunter2-pass"}, {"x-kde-passwordManagerHint", "secret"}},
       true,
       U""},
      {"password manager mark that is not secret",
       {{"UTF8_STRING", "AB-123"}, {"x-kde-passwordManagerHint", "public"}},
       true,
       U"AB-123"},
      {"UTF-8 preferred to STRING",
       {{"UTF8_STRING",
         "\xC3\x84"
         "B"},
        {"STRING",
         "\xC4"
         "X"}},
       true,
       U"ÄB"},
      {"owner that lists no targets, UTF-8", {{"UTF8_STRING", "AB-123"}}, false, U"AB-123"},
      {"owner that lists no targets, STRING only", {{"STRING", "caf\xE9"}}, false, U"café"},
      {"only a rich-text target", {{"text/html", "<b>AB-123</b>"}}, true, U""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The content is filled in member by member: GCC 12 at -O3 warns wrongly
    // (-Wmaybe-uninitialized) about a map inside a designated initializer.
    clipboard_content content;
    content.offers = c.offered;
    content.lists_targets = c.lists_targets;
    {
      x_selection_owner owner(display(), content);
      EXPECT_EQ(*read_clipboard_text(), utf8(c.expected));
    }
    ASSERT_TRUE(test::wait_for_clipboard_owner(display(), false, settle_timeout));
  }
}

TEST_F(clipboard_x11_test, an_owner_that_never_answers_costs_one_attempt) {
  {
    x_selection_owner silent(display(), {.offers = {{"UTF8_STRING", "AB-123"}}, .answers = false});
    auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(read_clipboard_text(), std::runtime_error);
    // The bound only tells a deadline from a hang.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    const int attempt_requests = silent.requests();
    EXPECT_GT(attempt_requests, 0);
    // Later polls fail at once and leave the owner alone while it holds the clipboard.
    for (int poll = 0; poll < 5; ++poll) EXPECT_THROW(read_clipboard_text(), std::runtime_error);
    EXPECT_EQ(silent.requests(), attempt_requests) << "the failed owner was asked again";

    // The same window taking the clipboard again is a new copy: it is asked once more.
    silent.copy({.offers = {{"UTF8_STRING", "AB-123"}}, .answers = false});
    EXPECT_THROW(read_clipboard_text(), std::runtime_error);
    EXPECT_GT(silent.requests(), attempt_requests);

    // Another program copies while the silent one still runs: its text is read at once.
    x_selection_owner honest(display(), {.offers = {{"UTF8_STRING", "XY-789"}}});
    EXPECT_EQ(*read_clipboard_text(), utf8(U"XY-789"));
  }
  ASSERT_TRUE(test::wait_for_clipboard_owner(display(), false, settle_timeout));
  x_selection_owner good(display(), {.offers = {{"UTF8_STRING", "AB-123"}}});
  EXPECT_EQ(*read_clipboard_text(), utf8(U"AB-123"));
}

TEST_F(clipboard_x11_test, reads_large_content_again_only_when_the_owner_changed) {
  const std::string five_mb(5 << 20, 'a');
  const std::u32string five_mb_text(5 << 20, U'a');
  std::string other = five_mb;
  other.back() = 'b';
  std::u32string other_text = five_mb_text;
  other_text.back() = U'b';

  x_selection_owner owner(display(), {.offers = {{"UTF8_STRING", five_mb}}});
  const shared_clipboard_text first = read_clipboard_text();
  ASSERT_EQ(*first, utf8(five_mb_text));
  const int first_read_requests = owner.requests();
  EXPECT_GT(first_read_requests, 0);
  // Neither transferred nor copied again: the very same text comes back.
  for (int poll = 0; poll < 10; ++poll) ASSERT_EQ(read_clipboard_text(), first);
  EXPECT_EQ(owner.requests(), first_read_requests) << "the unchanged text was transferred again";

  // The same window takes the clipboard again for a new copy.
  owner.copy({.offers = {{"UTF8_STRING", other}}});
  EXPECT_EQ(*read_clipboard_text(), utf8(other_text));
  EXPECT_GT(owner.requests(), first_read_requests);

  // Another program copies the first text again.
  x_selection_owner next(display(), {.offers = {{"UTF8_STRING", five_mb}}});
  EXPECT_EQ(*read_clipboard_text(), utf8(five_mb_text));
  EXPECT_GT(next.requests(), 0);
}

// Each chunk taken asks the owner for the next: content past the limit is given up at once
// instead of being taken for the whole transfer time, so an owner that never ends costs
// the limit's worth of chunks, not a busy thread.
TEST_F(clipboard_x11_test, an_owner_sending_chunks_without_end_costs_only_the_limits_worth) {
  x_selection_owner owner(display(),
                          {.offers = {{"UTF8_STRING", "AB-123"}}, .endless_chunks = true});
  EXPECT_EQ(*read_clipboard_text(), "");
  // 16 chunks of 1 MiB fill the limit, the 17th is past it; taking it asked for an 18th.
  EXPECT_GE(owner.chunks_sent(), 17);
  EXPECT_LE(owner.chunks_sent(), 18);
  // The reader is free for the next copy.
  x_selection_owner next(display(), {.offers = {{"UTF8_STRING", "AB-123"}}});
  EXPECT_EQ(*read_clipboard_text(), utf8(U"AB-123"));
}

TEST_F(clipboard_x11_test, a_clipboard_left_by_its_owner_reads_empty) {
  {
    x_selection_owner owner(display(), {.offers = {{"UTF8_STRING", "AB-123"}}});
    ASSERT_EQ(*read_clipboard_text(), utf8(U"AB-123"));
  }
  ASSERT_TRUE(test::wait_for_clipboard_owner(display(), false, settle_timeout));
  EXPECT_EQ(*read_clipboard_text(), utf8(U""));
}

TEST_F(clipboard_x11_test, without_a_display_reads_fail_and_say_so_once) {
  on_new_thread([&] {
    ::unsetenv("DISPLAY");
    testing::internal::CaptureStderr();
    for (int read = 0; read < 3; ++read) EXPECT_THROW(read_clipboard_text(), std::runtime_error);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_of(said, "Tallisk: no X display: the clipboard is not watched"), 1) << said;
    EXPECT_EQ(count_of(said, "DISPLAY is not set"), 1) << said;
    // The choice of reader is not said while it does not hold.
    EXPECT_EQ(count_of(said, "clipboard: read through"), 0) << said;

    // The display appears: the next read uses it, and the choice is said, once.
    ::setenv("DISPLAY", display().c_str(), 1);
    x_selection_owner owner(display(), {.offers = {{"UTF8_STRING", "AB-123"}}});
    testing::internal::CaptureStderr();
    EXPECT_EQ(*read_clipboard_text(), utf8(U"AB-123"));
    EXPECT_EQ(*read_clipboard_text(), utf8(U"AB-123"));
    const std::string said_then = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_of(said_then, "Tallisk: clipboard: read through X11"), 1) << said_then;
  });
}

// In a Wayland session whose compositor cannot be watched, X11 is read; with no X display
// either, the log still says why the compositor is not, once.
TEST_F(clipboard_x11_test, without_either_display_says_why_the_compositor_is_not_watched) {
  on_new_thread([&] {
    ::unsetenv("DISPLAY");
    ::setenv("WAYLAND_DISPLAY", "tallisk-test-no-such-compositor", 1);
    testing::internal::CaptureStderr();
    for (int read = 0; read < 3; ++read) EXPECT_THROW(read_clipboard_text(), std::runtime_error);
    const std::string said = testing::internal::GetCapturedStderr();
    ::unsetenv("WAYLAND_DISPLAY");
    EXPECT_EQ(count_of(said, "Tallisk: clipboard: the Wayland compositor cannot be watched ("), 1)
        << said;
    EXPECT_EQ(count_of(said, "Tallisk: no X display: the clipboard is not watched"), 1) << said;
    EXPECT_EQ(count_of(said, "clipboard: read through"), 0) << said;
  });
}

TEST_F(clipboard_x11_test, a_display_that_goes_away_is_reported_once_and_replaced) {
  on_new_thread([&] {
    auto passing = std::make_unique<test::virtual_display>();
    ::setenv("DISPLAY", passing->name().c_str(), 1);
    auto owner = std::make_unique<x_selection_owner>(
        passing->name(), clipboard_content{.offers = {{"UTF8_STRING", "AB-123"}}});
    ASSERT_EQ(*read_clipboard_text(), utf8(U"AB-123"));

    testing::internal::CaptureStderr();
    owner.reset();
    passing.reset();
    for (int read = 0; read < 3; ++read) EXPECT_THROW(read_clipboard_text(), std::runtime_error);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_of(said, "Tallisk: no X display: the clipboard is not watched"), 1) << said;

    ::setenv("DISPLAY", display().c_str(), 1);
    x_selection_owner next(display(), {.offers = {{"UTF8_STRING", "XY-789"}}});
    EXPECT_EQ(*read_clipboard_text(), utf8(U"XY-789"));
  });
}

}  // namespace
}  // namespace tallisk
