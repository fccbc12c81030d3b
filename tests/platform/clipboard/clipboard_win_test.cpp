// read_clipboard_text against the clipboard of Windows itself (Wine's, when run here).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/clipboard/clipboard.hpp"
#include "text/utf8.hpp"

namespace tallisk {
namespace {

struct clipboard_item {
  UINT format;
  std::u16string units;
};

// A hidden window that owns what the test puts on the clipboard, as a real program would.
class clipboard_owner {
 public:
  clipboard_owner()
      : window_(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                nullptr)) {
    if (!window_) throw std::runtime_error("cannot create the clipboard owner's window");
  }
  ~clipboard_owner() { DestroyWindow(window_); }
  clipboard_owner(const clipboard_owner&) = delete;
  clipboard_owner& operator=(const clipboard_owner&) = delete;

  HWND window() const { return window_; }

  void put(const std::vector<clipboard_item>& items) const {
    ASSERT_TRUE(OpenClipboard(window_));
    EmptyClipboard();
    for (const auto& item : items) {
      const std::size_t bytes = (item.units.size() + 1) * sizeof(char16_t);
      HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
      ASSERT_NE(memory, nullptr);
      std::memset(GlobalLock(memory), 0, bytes);
      std::memcpy(GlobalLock(memory), item.units.data(), item.units.size() * sizeof(char16_t));
      GlobalUnlock(memory);
      GlobalUnlock(memory);
      EXPECT_NE(SetClipboardData(item.format, memory), nullptr);
    }
    CloseClipboard();
  }

 private:
  HWND window_;
};

// Expectations are written in code points; the clipboard operation hands out UTF-8.
std::string utf8(std::u32string_view text) { return utf8_from_code_points(text); }

UINT registered(const wchar_t* name) { return RegisterClipboardFormatW(name); }

TEST(read_clipboard_text, turns_utf16_into_utf8) {
  struct example {
    const char* name;
    std::u16string units;
    std::u32string text;
  };
  const example examples[] = {
      {"ascii with a line end", u"AB-123\r\n", U"AB-123\r\n"},
      {"umlauts and Arabic-Indic digits", u"\u00c4\u00d6\u00dc-\u0661\u0662\u0663",
       U"\u00c4\u00d6\u00dc-\u0661\u0662\u0663"},
      {"a pair becomes one code point", u"\xd835\xdc00\xd835\xdc01", U"\U0001D400\U0001D401"},
      {"a lone high surrogate at the end is replaced", u"AB\xd835", U"AB\uFFFD"},
      {"a lone low surrogate is replaced",
       u"A\xdc00"
       u"B",
       U"A\uFFFD"
       U"B"},
      {"a pair the wrong way round is two replacements", u"\xdc00\xd835", U"\uFFFD\uFFFD"},
      {"the text ends at its NUL", std::u16string(u"AB-123\0hidden", 13), U"AB-123"},
      {"empty", u"", U""},
  };
  const clipboard_owner owner;
  for (const auto& e : examples) {
    owner.put({{CF_UNICODETEXT, e.units}});
    EXPECT_EQ(*read_clipboard_text(), utf8(e.text)) << e.name;
  }
}

TEST(read_clipboard_text, reads_no_text_as_empty) {
  const clipboard_owner owner;
  owner.put({{CF_UNICODETEXT, u"AB-123"}});
  ASSERT_EQ(*read_clipboard_text(), utf8(U"AB-123"));
  owner.put({{registered(L"Tallisk test picture"), u"not text"}});
  EXPECT_EQ(*read_clipboard_text(), utf8(U""));
  owner.put({});
  EXPECT_EQ(*read_clipboard_text(), utf8(U""));
}

TEST(read_clipboard_text, leaves_content_marked_for_no_monitoring_alone) {
  const clipboard_owner owner;
  owner.put({{CF_UNICODETEXT, u"SECRET-PASSWORD1"},
             {registered(L"ExcludeClipboardContentFromMonitorProcessing"), u""}});
  EXPECT_EQ(*read_clipboard_text(), utf8(U""));
  owner.put({{CF_UNICODETEXT, u"SECRET-PASSWORD2"}});
  EXPECT_EQ(*read_clipboard_text(), utf8(U"SECRET-PASSWORD2"));
}

// Holds the clipboard open on a thread of its own, as another program would.
class clipboard_held_open {
 public:
  clipboard_held_open() {
    std::promise<bool> opened;
    auto is_open = opened.get_future();
    holder_ = std::thread([this, &opened] {
      // Windows tells holders apart by their windows.
      const clipboard_owner other_program;
      opened.set_value(OpenClipboard(other_program.window()) != 0);
      release_.get_future().wait();
      CloseClipboard();
    });
    if (!is_open.get()) {
      release_.set_value();
      holder_.join();
      throw std::runtime_error("cannot hold the clipboard open");
    }
  }
  ~clipboard_held_open() {
    release_.set_value();
    holder_.join();
  }

 private:
  std::promise<void> release_;
  std::thread holder_;
};

TEST(read_clipboard_text, fails_while_another_program_holds_changed_content_open) {
  const clipboard_owner owner;
  owner.put({{CF_UNICODETEXT, u"FIRST-1"}});
  ASSERT_EQ(*read_clipboard_text(), utf8(U"FIRST-1"));
  owner.put({{CF_UNICODETEXT, u"SECOND-2"}});
  {
    const clipboard_held_open held;
    EXPECT_THROW(read_clipboard_text(), std::runtime_error);
  }
  EXPECT_EQ(*read_clipboard_text(), utf8(U"SECOND-2"));
}

TEST(read_clipboard_text, does_not_open_the_clipboard_while_it_is_unchanged) {
  const clipboard_owner owner;
  owner.put({{CF_UNICODETEXT, u"SAME-3"}});
  ASSERT_EQ(*read_clipboard_text(), utf8(U"SAME-3"));
  // Opening it would fail now: the text can only come from the last read.
  const clipboard_held_open held;
  EXPECT_EQ(*read_clipboard_text(), utf8(U"SAME-3"));
  EXPECT_EQ(*read_clipboard_text(), utf8(U"SAME-3"));
}

}  // namespace
}  // namespace tallisk
