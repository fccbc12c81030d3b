// read_clipboard_text in a Wayland session whose compositor offers ext-data-control, the
// standard clipboard-manager protocol. No compositor of Debian 12 offers it, so the
// compositor is a test double (tests/support) holding the selection the test chooses.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/clipboard/clipboard.hpp"
#include "support/helpers/captured_log.hpp"
#include "support/peers/ext_data_control_compositor.hpp"

namespace tallisk {
namespace {

const std::string text_type = "text/plain;charset=utf-8";
const std::string hint_type = "x-kde-passwordManagerHint";

// The first read of a thread of its own: each thread chooses its reader at its first read.
std::string first_read_on_new_thread() {
  std::string text;
  std::thread([&] {
    try {
      text = *read_clipboard_text();
    } catch (const std::exception& failed) {
      text = std::string("(the read failed: ") + failed.what() + ")";
    }
  }).join();
  return text;
}

TEST(clipboard_ext_data_control_choice_test, ext_data_control_is_chosen_where_offered) {
  struct compositor_case {
    const char* what;
    test::compositor_options options;
  };
  const compositor_case cases[] = {
      {"ext-data-control alone", {}},
      // Its wlroots manager refuses to be bound: choosing it fails the read.
      {"ext-data-control and wlroots' data-control", {.also_offer_wlr_manager = true}},
  };
  ::unsetenv("DISPLAY");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::ext_data_control_compositor compositor(c.options);
    compositor.set_selection({.offers = {{text_type, "AB-123"}}});
    ::setenv("WAYLAND_DISPLAY", compositor.socket().c_str(), 1);
    test::captured_log log;
    EXPECT_EQ(first_read_on_new_thread(), "AB-123");
    EXPECT_EQ(log.lines_with("clipboard: read through").size(), 1u);
    EXPECT_EQ(log.lines_with("clipboard: read through the Wayland compositor's data-control "
                             "(ext_data_control_manager_v1)")
                  .size(),
              1u);
  }
}

// The reads of the test's own thread, all on one connection to one compositor.
class clipboard_ext_data_control_test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    compositor_ = std::make_unique<test::ext_data_control_compositor>();
    ::setenv("WAYLAND_DISPLAY", compositor_->socket().c_str(), 1);
    ::unsetenv("DISPLAY");
  }
  static void TearDownTestSuite() { compositor_.reset(); }

  static test::ext_data_control_compositor& compositor() { return *compositor_; }

 private:
  static inline std::unique_ptr<test::ext_data_control_compositor> compositor_;
};

TEST_F(clipboard_ext_data_control_test, reads_the_selection_once_per_change) {
  struct selection_case {
    const char* what;
    test::source_options selection;
    std::string read;
    // The owner is asked this often at the first read, and never again while unchanged.
    int requests;
  };
  const selection_case cases[] = {
      {"a code", {.offers = {{text_type, "AB-123"}}}, "AB-123", 1},
      {"a code offered as UTF8_STRING only", {.offers = {{"UTF8_STRING", "XY-789"}}}, "XY-789", 1},
      {"marked secret by a password manager: the text is not asked for",
       {.offers = {{text_type, "PW-1234"}, {hint_type, "secret"}}},
       "",
       1},
      {"marked as something else",
       {.offers = {{text_type, "PW-1234"}, {hint_type, "public"}}},
       "PW-1234",
       2},
      {"an image only", {.offers = {{"image/png", "\x89PNG\r\n\x1a\n"}}}, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    compositor().set_selection(c.selection);
    const int before = compositor().receive_requests();
    const shared_clipboard_text first = read_clipboard_text();
    EXPECT_EQ(*first, c.read);
    EXPECT_EQ(compositor().receive_requests() - before, c.requests);
    for (int poll = 0; poll < 3; ++poll) EXPECT_EQ(read_clipboard_text(), first);
    EXPECT_EQ(compositor().receive_requests() - before, c.requests) << "an unchanged selection";
  }
}

TEST_F(clipboard_ext_data_control_test, the_primary_selection_is_not_the_clipboard) {
  compositor().set_selection({.offers = {{text_type, "AB-123"}}});
  EXPECT_EQ(*read_clipboard_text(), "AB-123");
  const int before = compositor().receive_requests();
  compositor().set_primary_selection({.offers = {{text_type, "PR-999"}}});
  EXPECT_EQ(*read_clipboard_text(), "AB-123");
  EXPECT_EQ(compositor().receive_requests(), before);
}

TEST_F(clipboard_ext_data_control_test, an_owner_that_never_writes_is_asked_once) {
  compositor().set_selection({.offers = {{text_type, "XY-789"}}, .silent = {text_type}});
  const int before = compositor().receive_requests();
  try {
    read_clipboard_text();
    ADD_FAILURE() << "a read of an owner that never writes succeeded";
  } catch (const std::runtime_error& failed) {
    EXPECT_STREQ(failed.what(), "the clipboard's owner did not answer within 500 ms");
  }
  EXPECT_EQ(compositor().receive_requests() - before, 1);

  // Failed again at once, without asking the owner, while it holds the selection.
  EXPECT_THROW(read_clipboard_text(), std::runtime_error);
  EXPECT_EQ(compositor().receive_requests() - before, 1);

  compositor().set_selection({.offers = {{text_type, "CD-456"}}});
  EXPECT_EQ(*read_clipboard_text(), "CD-456");
  EXPECT_EQ(compositor().receive_requests() - before, 2);
}

}  // namespace
}  // namespace tallisk
