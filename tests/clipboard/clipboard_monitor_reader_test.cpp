// The clipboard watcher reading the real clipboard of each desktop it reads, through the
// reader chosen as the program chooses it: X11 on a private Xvfb, and Wayland's
// data-control in a headless Sway. The same copies, made by the desktop's own copy tool
// and by an owner of the test's own, must queue the same messages on the real queue.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "clipboard/clipboard_monitor.hpp"
#include "link/message_queue.hpp"
#include "support/helpers/expected_texts.hpp"
#include "support/peers/virtual_display.hpp"
#include "support/peers/wayland_session.hpp"
#include "support/peers/x_selection_owner.hpp"
#include "support/peers/xclip_copy.hpp"

namespace tallisk {
namespace {

using namespace std::chrono_literals;
using test::expected_check_and_insert;

// What an owner of the test's own offers: content in each type, in order, and the types
// whose content it never hands over.
struct owned_copy {
  std::vector<std::pair<std::string, std::string>> offers;
  std::set<std::string> silent = {};
};

// An X11 session: Xvfb, xclip as the program that copies, and an X selection owner.
class x11_desktop {
 public:
  static constexpr const char* text_type = "UTF8_STRING";
  // The other text types a code may be offered in alone.
  static inline const std::vector<std::string> other_text_types = {"STRING"};
  using tool_copy = test::xclip_copy;
  using own_owner = test::x_selection_owner;

  x11_desktop() {
    // Run from a Wayland desktop, the reader would watch that desktop's clipboard instead.
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("DISPLAY", display_.name().c_str(), 1);
  }

  // xclip copies `bytes` as `type`; "" is text.
  std::unique_ptr<tool_copy> copy(const std::string& bytes, const std::string& type) const {
    return std::make_unique<tool_copy>(display_.name(), bytes, type.empty() ? text_type : type);
  }
  std::unique_ptr<own_owner> copy_from_own_owner(const owned_copy& copy) const {
    test::clipboard_content content;
    content.offers = {copy.offers.begin(), copy.offers.end()};
    content.silent = copy.silent;
    return std::make_unique<own_owner>(display_.name(), content);
  }
  bool wait_for_empty_clipboard() const {
    return test::wait_for_clipboard_owner(display_.name(), false, 5s);
  }

 private:
  test::virtual_display display_;
};

// A Wayland session with no X server: a headless Sway, wl-copy as the program that copies,
// and a data-control source. Only the data-control reader can see its copies.
class wayland_desktop {
 public:
  static constexpr const char* text_type = "text/plain;charset=utf-8";
  static inline const std::vector<std::string> other_text_types = {"UTF8_STRING", "text/plain"};
  using tool_copy = test::wl_copy;
  using own_owner = test::data_control_source;

  wayland_desktop() {
    ::setenv("WAYLAND_DISPLAY", session_.socket().c_str(), 1);
    ::unsetenv("DISPLAY");
  }

  // wl-copy copies `bytes` as `type`; "": it tells text by itself and offers it in all its
  // text types.
  std::unique_ptr<tool_copy> copy(const std::string& bytes, const std::string& type) const {
    return std::make_unique<tool_copy>(session_, bytes, type);
  }
  std::unique_ptr<own_owner> copy_from_own_owner(const owned_copy& copy) const {
    test::source_options options;
    options.offers = copy.offers;
    options.silent = {copy.silent.begin(), copy.silent.end()};
    return std::make_unique<own_owner>(session_, std::move(options));
  }
  bool wait_for_empty_clipboard() const { return test::wait_for_empty_selection(session_); }

 private:
  test::wayland_session session_;
};

struct desktop_name {
  template <typename Desktop>
  static std::string GetName(int) {
    return std::is_same_v<Desktop, x11_desktop> ? "x11" : "wayland";
  }
};

std::vector<std::string> take_all(message_queue& queue) {
  std::vector<std::string> texts;
  while (auto text = queue.try_take()) texts.push_back(std::move(*text));
  return texts;
}

std::vector<std::string> queued_part(const std::string& escaped_part) {
  return {expected_check_and_insert(escaped_part)};
}

template <typename Desktop>
class clipboard_monitor_reader_test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { desktop_ = std::make_unique<Desktop>(); }
  static void TearDownTestSuite() { desktop_.reset(); }

  void SetUp() override { ASSERT_TRUE(desktop_->wait_for_empty_clipboard()); }
  void TearDown() override { end_copies(); }

  // The watcher's reads, made on a thread of their own as the program makes them on its
  // clipboard thread: a thread chooses its reader at its first read and keeps what it read,
  // and each test starts from nothing.
  static void on_clipboard_thread(const std::function<void()>& reads) { std::thread(reads).join(); }

  // Another program copies `bytes`; the program that copied before has quit.
  void copy(const std::string& bytes, const std::string& type = "") {
    end_copies();
    copy_ = desktop_->copy(bytes, type);
  }
  void copy_from_own_owner(const owned_copy& copy) {
    end_copies();
    owner_ = desktop_->copy_from_own_owner(copy);
  }
  // How often a reader asked the owner of the test's own for its content, in any type.
  int owner_requests() const { return owner_->requests(); }

  kept_clipboard_text last_clipboard;
  message_queue queue;

 private:
  void end_copies() {
    copy_.reset();
    owner_.reset();
    ASSERT_TRUE(desktop_->wait_for_empty_clipboard());
  }

  static inline std::unique_ptr<Desktop> desktop_;
  std::unique_ptr<typename Desktop::tool_copy> copy_;
  std::unique_ptr<typename Desktop::own_owner> owner_;
};

using desktops = ::testing::Types<x11_desktop, wayland_desktop>;
TYPED_TEST_SUITE(clipboard_monitor_reader_test, desktops, desktop_name);

TYPED_TEST(clipboard_monitor_reader_test, queues_each_newly_copied_part_code_once) {
  struct step {
    std::string what;
    std::string utf8;
    // What the copy queues; polling again queues nothing more.
    std::vector<std::string> queued;
    // Empty: as text, the copy tool's own way.
    std::string type = "";
  };
  const std::string bold_capitals =
      "\xF0\x9D\x90\x80\xF0\x9D\x90\x81\xF0\x9D\x90\x82\xF0\x9D\x90\x83\xF0\x9D\x90\x84";
  const auto bold_capitals_queued =
      queued_part(R"(\ud835\udc00\ud835\udc01\ud835\udc02\ud835\udc03\ud835\udc04)");
  std::vector<step> steps = {
      {"the same code with spaces and a line break", "  AB-123\r\n", {}},
      {"a text too short", "xyz", {}},
      {"the code after another text", "  AB-123\r\n", queued_part("AB-123")},
      {"the code again", "AB-123", {}},
      {"four letters", "ABCD", {}},
      {"five letters", "ABCDE", queued_part("ABCDE")},
      {"five hyphens", "-----", queued_part("-----")},
      {"umlauts and Arabic-Indic digits", "\xC3\x84\xC3\x96\xC3\x9C-\xD9\xA0\xD9\xA1\xD9\xA2",
       queued_part(R"(\u00c4\u00d6\u00dc-\u0660\u0661\u0662)")},
      {"a combining mark (U+064E)",
       "ABC\xD9\x8E"
       "DE",
       {}},
      {"five mathematical bold capitals", bold_capitals, bold_capitals_queued},
  };
  int code = 0;
  for (const std::string& type : TypeParam::other_text_types) {
    const std::string part = "XY-78" + std::to_string(code++);
    steps.push_back({"a code offered as " + type + " only", part, queued_part(part), type});
  }
  // Read as empty text, which then counts as the last text seen.
  steps.push_back({"an image only", "\x89PNG\r\n\x1a\n", {}, "image/png"});
  steps.push_back({"the bold capitals after the image", bold_capitals, bold_capitals_queued});

  this->on_clipboard_thread([&] {
    // What the clipboard holds at start is recorded, not sent.
    this->copy("AB-123");
    clipboard_first_read(this->last_clipboard);
    EXPECT_EQ(this->last_clipboard.trimmed(), "AB-123");
    clipboard_poll(this->last_clipboard, this->queue);
    EXPECT_TRUE(take_all(this->queue).empty());

    for (const auto& s : steps) {
      SCOPED_TRACE(s.what);
      this->copy(s.utf8, s.type);
      clipboard_poll(this->last_clipboard, this->queue);
      clipboard_poll(this->last_clipboard, this->queue);
      EXPECT_EQ(take_all(this->queue), s.queued);
    }
    EXPECT_EQ(this->last_clipboard.trimmed(), bold_capitals);
  });
}

TYPED_TEST(clipboard_monitor_reader_test, a_large_text_on_the_clipboard_is_read_once) {
  std::string words;
  while (words.size() < (5u << 20)) words += "lorem ipsum ";
  this->on_clipboard_thread([&] {
    this->copy_from_own_owner({.offers = {{TypeParam::text_type, words}}});
    clipboard_first_read(this->last_clipboard);
    const int first_read_requests = this->owner_requests();
    EXPECT_GT(first_read_requests, 0);
    for (int poll = 0; poll < 10; ++poll) clipboard_poll(this->last_clipboard, this->queue);
    EXPECT_EQ(this->owner_requests(), first_read_requests) << "the unchanged text was read again";
    EXPECT_EQ(this->last_clipboard.trimmed().size(), words.size() - 1)
        << "trimmed of its last space";
    // Held once: the trimmed text is a range of the text as read, not a copy.
    EXPECT_EQ(this->last_clipboard.trimmed().data(), this->last_clipboard.as_read()->data());
    EXPECT_TRUE(take_all(this->queue).empty());

    this->copy("AB-123");
    clipboard_poll(this->last_clipboard, this->queue);
    EXPECT_EQ(take_all(this->queue), queued_part("AB-123"));
  });
}

TYPED_TEST(clipboard_monitor_reader_test, copies_between_two_polls_send_only_the_last_text_once) {
  this->on_clipboard_thread([&] {
    this->copy("AB-123");
    clipboard_first_read(this->last_clipboard);
    // Replaced twice before the next poll: the first text is never seen.
    this->copy("XY-789");
    this->copy("CD-456");
    clipboard_poll(this->last_clipboard, this->queue);
    EXPECT_EQ(take_all(this->queue), queued_part("CD-456"));
    // The same text copied anew, by another program, between two polls: read, and not sent.
    this->copy_from_own_owner({.offers = {{TypeParam::text_type, "CD-456"}}});
    clipboard_poll(this->last_clipboard, this->queue);
    EXPECT_GT(this->owner_requests(), 0) << "a new copy is read";
    EXPECT_TRUE(take_all(this->queue).empty());
  });
}

TYPED_TEST(clipboard_monitor_reader_test, failed_reads_change_nothing) {
  this->on_clipboard_thread([&] {
    this->copy("AB-123");
    clipboard_first_read(this->last_clipboard);
    this->copy_from_own_owner(
        {.offers = {{TypeParam::text_type, "XY-789"}}, .silent = {TypeParam::text_type}});
    clipboard_poll(this->last_clipboard, this->queue);
    EXPECT_EQ(this->last_clipboard.trimmed(), "AB-123");
    // Compared with the last text seen before the failure: the same code sends nothing.
    this->copy("AB-123");
    clipboard_poll(this->last_clipboard, this->queue);
    EXPECT_TRUE(take_all(this->queue).empty());
    this->copy("XY-789");
    clipboard_poll(this->last_clipboard, this->queue);
    EXPECT_EQ(take_all(this->queue), queued_part("XY-789"));
  });
}

TYPED_TEST(clipboard_monitor_reader_test, owners_that_do_not_deliver_change_nothing) {
  const std::string text_type = TypeParam::text_type;
  const struct {
    const char* what;
    owned_copy copy;
  } owners[] = {
      {"an owner that never hands over its text",
       {.offers = {{text_type, "XY-789"}}, .silent = {text_type}}},
      {"a text larger than 16 MiB", {.offers = {{text_type, std::string((16u << 20) + 1, 'A')}}}},
  };
  this->on_clipboard_thread([&] {
    for (const auto& o : owners) {
      SCOPED_TRACE(o.what);
      this->copy("AB-123");
      clipboard_first_read(this->last_clipboard);
      this->copy_from_own_owner(o.copy);
      clipboard_poll(this->last_clipboard, this->queue);
      const int first_requests = this->owner_requests();
      EXPECT_GT(first_requests, 0);
      clipboard_poll(this->last_clipboard, this->queue);
      EXPECT_TRUE(take_all(this->queue).empty());
      EXPECT_EQ(this->owner_requests(), first_requests) << "asked again, not once per copy";
      // The watcher goes on: the next copy is seen.
      this->copy("XY-789");
      clipboard_poll(this->last_clipboard, this->queue);
      EXPECT_EQ(take_all(this->queue), queued_part("XY-789"));
    }
  });
}

TYPED_TEST(clipboard_monitor_reader_test, the_password_manager_hint_is_honoured) {
  const std::string text_type = TypeParam::text_type;
  const std::string hint = "x-kde-passwordManagerHint";
  const struct {
    const char* what;
    owned_copy copy;
    std::vector<std::string> queued;
  } copies[] = {
      {"marked secret", {.offers = {{text_type, "PW-1234"}, {hint, "secret"}}}, {}},
      {"a mark that is never handed over",
       {.offers = {{text_type, "PW-1234"}, {hint, "secret"}}, .silent = {hint}},
       {}},
      {"marked as something else",
       {.offers = {{text_type, "PW-1234"}, {hint, "public"}}},
       queued_part("PW-1234")},
  };
  this->on_clipboard_thread([&] {
    for (const auto& c : copies) {
      SCOPED_TRACE(c.what);
      this->copy("AB-123");
      clipboard_first_read(this->last_clipboard);
      this->copy_from_own_owner(c.copy);
      clipboard_poll(this->last_clipboard, this->queue);
      EXPECT_EQ(take_all(this->queue), c.queued);
    }
  });
}

// A clipboard manager (Klipper's "prevent empty clipboard", xfce4-clipman) puts text back
// once a password manager's copy is gone. The secret is never read, also when a manager that
// keeps every type puts it back with its mark; a code put back is a new copy and goes out
// again, since the secret between the two was never read and cannot be told apart.
TYPED_TEST(clipboard_monitor_reader_test, what_a_clipboard_manager_puts_back_is_a_new_copy) {
  const std::string text_type = TypeParam::text_type;
  const owned_copy secret = {
      .offers = {{text_type, "PW-1234"}, {"x-kde-passwordManagerHint", "secret"}}};
  this->on_clipboard_thread([&] {
    clipboard_first_read(this->last_clipboard);
    this->copy("AB-123");
    clipboard_poll(this->last_clipboard, this->queue);
    EXPECT_EQ(take_all(this->queue), queued_part("AB-123"));

    this->copy_from_own_owner(secret);
    clipboard_poll(this->last_clipboard, this->queue);
    EXPECT_TRUE(take_all(this->queue).empty());
    // The password manager's copy is gone: the manager puts the secret back, mark and all.
    this->copy_from_own_owner(secret);
    clipboard_poll(this->last_clipboard, this->queue);
    EXPECT_TRUE(take_all(this->queue).empty());
    // Then the code before it.
    this->copy_from_own_owner({.offers = {{text_type, "AB-123"}}});
    clipboard_poll(this->last_clipboard, this->queue);
    EXPECT_EQ(take_all(this->queue), queued_part("AB-123"));
  });
}

}  // namespace
}  // namespace tallisk
