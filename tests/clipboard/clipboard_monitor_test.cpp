#include "clipboard/clipboard_monitor.hpp"

#include <gtest/gtest.h>

#include "support/doubles/scripted_clipboard.hpp"
#include "support/helpers/expected_texts.hpp"

namespace tallisk {
namespace {

using test::clipboard_read;
using test::expected_check_and_insert;
const clipboard_read failed_read = std::nullopt;

// Runs the first read and one poll per remaining read; returns the parts queued, in order.
std::vector<std::string> queued_after(std::vector<clipboard_read> reads,
                                      std::string* last_seen = nullptr) {
  auto polls = reads.size() - 1;
  test::script_clipboard(std::move(reads));
  kept_clipboard_text last_clipboard;
  message_queue queue;
  clipboard_first_read(last_clipboard);
  for (std::size_t i = 0; i < polls; ++i) clipboard_poll(last_clipboard, queue);
  if (last_seen) *last_seen = last_clipboard.trimmed();
  std::vector<std::string> texts;
  while (auto text = queue.try_take()) texts.push_back(*text);
  return texts;
}

TEST(clipboard_monitor, queues_each_newly_copied_part_code_once) {
  struct scenario {
    const char* name;
    std::vector<clipboard_read> reads;
    std::vector<std::string> parts;
  };
  const scenario scenarios[] = {
      {"what the clipboard holds at start is not sent", {U"AB-123", U"AB-123", U"AB-123"}, {}},
      {"a copy is sent once, a repeat is not", {U"", U"AB-123", U"AB-123", U"AB-123"}, {"AB-123"}},
      {"another text in between makes it count again",
       {U"", U"AB-123", U"xyz", U"AB-123"},
       {"AB-123", "AB-123"}},
      {"white space is trimmed before the comparison",
       {U"", U"AB-123", U"  AB-123\r\n", U"xyz", U"  AB-123\r\n"},
       {"AB-123", "AB-123"}},
      {"too short, then long enough", {U"", U"ABCD", U"ABCDE"}, {"ABCDE"}},
      {"an image-only clipboard reads as empty and is recorded",
       {U"AB-123", U"", U"AB-123"},
       {"AB-123"}},
      {"failed reads change nothing",
       {U"", failed_read, U"AB-123", failed_read, U"AB-123"},
       {"AB-123"}},
      {"a failed first read counts as empty", {failed_read, U"AB-123"}, {"AB-123"}},
      {"non-ASCII parts go out escaped",
       {U"", U"\u00c4\u00d6\u00dc-\u0660\u0661\u0662",
        U"\U0001D400\U0001D401\U0001D402\U0001D403\U0001D404"},
       {R"(\u00c4\u00d6\u00dc-\u0660\u0661\u0662)",
        R"(\ud835\udc00\ud835\udc01\ud835\udc02\ud835\udc03\ud835\udc04)"}},
  };
  for (const auto& s : scenarios) {
    SCOPED_TRACE(s.name);
    std::vector<std::string> expected;
    for (const auto& part : s.parts) expected.push_back(expected_check_and_insert(part));
    EXPECT_EQ(queued_after(s.reads), expected);
  }
}

TEST(clipboard_monitor, records_every_changed_text_even_when_it_is_no_part_code) {
  std::string last_seen;
  EXPECT_TRUE(queued_after({U"AB-123", U" AB 123 ", failed_read}, &last_seen).empty());
  EXPECT_EQ(last_seen, "AB 123");
}

}  // namespace
}  // namespace tallisk
