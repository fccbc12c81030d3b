#include "link/link_messages.hpp"

#include <gtest/gtest.h>

#include <string>

#include "text/utf8.hpp"

namespace tallisk {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

TEST(build_check_and_insert, writes_the_exact_ascii_text) {
  struct example {
    std::u32string part;
    std::string part_json;
  };
  const example examples[] = {
      {U"AB-123", "AB-123"},
      {U"-----", "-----"},
      {U"R\u00e9-12345", "R\\u00e9-12345"},
      {U"\u00c4\u00d6\u00dc-\u0660\u0661\u0662", "\\u00c4\\u00d6\\u00dc-\\u0660\\u0661\\u0662"},
      {U"\U0001D400\U0001D401", "\\ud835\\udc00\\ud835\\udc01"},
      {U"\u4E00\uFFFF", "\\u4e00\\uffff"},
  };
  for (const auto& e : examples) {
    std::string text = build_check_and_insert(utf8_from_code_points(e.part));
    EXPECT_EQ(text, R"({"action": "check_and_insert", "part": ")" + e.part_json + R"("})");
    for (char c : text) ASSERT_TRUE(c >= 0x20 && c < 0x7F) << text;
  }
  EXPECT_EQ(build_check_and_insert("AB-123").size(), 42u + 6u);
}

TEST(build_check_and_insert, escapes_what_json_requires_should_such_text_ever_arrive) {
  EXPECT_EQ(build_check_and_insert("a\"b\\c\n\x01"),
            R"({"action": "check_and_insert", "part": "a\"b\\c\n\u0001"})");
}

struct read_case {
  const char* name;
  std::string message;
  bool is_request;
  std::string title = "";
  std::string msg = "";
  bool is_error = false;
};

void expect_read(const read_case& c, link_frame frame) {
  SCOPED_TRACE(c.name);
  auto request = read_link_message(c.message, frame);
  ASSERT_EQ(request.has_value(), c.is_request);
  if (!request) return;
  EXPECT_EQ(request->title, c.title);
  EXPECT_EQ(request->msg, c.msg);
  EXPECT_EQ(request->is_error, c.is_error);
}

TEST(read_link_message, text_messages) {
  const read_case cases[] = {
      {"action only", R"({"action":"show_notification"})", true, "Vemora", ""},
      {"title, msg and more",
       R"({"action": "show_notification", "title": "T", "msg": "M", "x": [1]})", true, "T", "M"},
      {"white space around", " \n{\"action\":\"show_notification\",\"msg\":\"M\"}\r\n\t", true,
       "Vemora", "M"},
      {"last duplicate wins", R"({"action":"nope","action":"show_notification"})", true, "Vemora"},
      {"last duplicate loses", R"({"action":"show_notification","action":"nope"})", false},
      {"duplicate title", R"({"action":"show_notification","title":"A","title":"B"})", true, "B"},
      {"is_error true", R"({"action":"show_notification","is_error":true})", true, "Vemora", "",
       true},
      {"is_error false", R"({"action":"show_notification","is_error":false})", true, "Vemora"},
      {"is_error not a boolean", R"({"action":"show_notification","is_error":"yes"})", true,
       "Vemora"},
      {"Arabic and emoji",
       "{\"action\":\"show_notification\",\"title\":\"\\u26a0\\ufe0f \xd8\xba\"}", true,
       "\xe2\x9a\xa0\xef\xb8\x8f \xd8\xba"},
      {"escaped NUL kept", R"({"action":"show_notification","msg":"a\u0000b"})", true, "Vemora",
       "a\0b"s},
      {"NaN member", R"({"action":"show_notification","n":NaN,"i":-Infinity})", true, "Vemora"},
      {"action capitalised", R"({"action":"Show_Notification"})", false},
      {"member name capitalised", R"({"Action":"show_notification"})", false},
      {"action from the program's side", R"({"action": "check_and_insert", "part": "AB-123"})",
       false},
      {"action not a string", R"({"action":["show_notification"]})", false},
      {"array", R"([{"action":"show_notification"}])", false},
      {"string", R"("show_notification")", false},
      {"number", "42", false},
      {"empty object", "{}", false},
      {"not JSON", "show_notification", false},
      {"empty", "", false},
      {"text after the object", R"({"action":"show_notification"} x)", false},
      {"two objects", R"({"action":"show_notification"}{})", false},
      {"byte-order mark in a text message", "\xef\xbb\xbf{\"action\":\"show_notification\"}",
       false},
      {"unterminated", R"({"action":"show_notification")", false},
      {"NUL and text after the object", "{\"action\":\"show_notification\"}\0{\"x\":1}"s, false},
      {"NUL after the object", "{\"action\":\"show_notification\"}\0"s, false},
      {"NUL before the object", "\0{\"action\":\"show_notification\"}"s, false},
      {"raw NUL in a string", "{\"action\":\"show_notification\",\"msg\":\"a\0b\"}"s, false},
      {"lone low surrogate escape", R"({"action":"show_notification","title":"A\udc00B"})", false},
      {"lone high surrogate escape", R"({"action":"show_notification","title":"A\ud800B"})", false},
      {"high surrogate escape at the end", R"({"action":"show_notification","msg":"\ud83d"})",
       false},
      {"two low surrogate escapes", R"({"action":"show_notification","msg":"\udc00\udc00"})",
       false},
      {"reversed surrogate pair", R"({"action":"show_notification","msg":"\ude00\ud83d"})", false},
      {"lone surrogate in a member name", R"({"action":"show_notification","\udfff":1})", false},
      {"lone surrogate in an ignored array", R"({"action":"show_notification","x":["\udc00"]})",
       false},
      {"surrogate pair escape", R"({"action":"show_notification","title":"\ud83d\ude00"})", true,
       "\xf0\x9f\x98\x80"},
      {"surrogate as CESU-8 bytes", "{\"action\":\"show_notification\",\"title\":\"\xed\xb0\x80\"}",
       false},
  };
  for (const auto& c : cases) expect_read(c, link_frame::text);
}

TEST(read_link_message, a_present_title_or_msg_is_shown_as_its_json_text) {
  const read_case cases[] = {
      {"null", R"({"action":"show_notification","title":null,"msg":null})", true, "null", "null"},
      {"numbers", R"({"action":"show_notification","title":42,"msg":-1.5})", true, "42", "-1.5"},
      {"booleans", R"({"action":"show_notification","title":true,"msg":false})", true, "true",
       "false"},
      {"NaN and Infinity", R"({"action":"show_notification","title":NaN,"msg":Infinity})", true,
       "NaN", "Infinity"},
      {"array and object", R"({"action":"show_notification","title":[1, "a"],"msg":{"k": null}})",
       true, R"([1,"a"])", R"({"k":null})"},
      {"empty string stays empty", R"({"action":"show_notification","title":""})", true, ""},
  };
  for (const auto& c : cases) expect_read(c, link_frame::text);
}

// The same JSON text in each encoding a binary message may carry.
std::string encode(std::u32string_view text, int unit_bytes, bool big_endian, bool bom) {
  std::u32string units;
  if (bom) units += U'\uFEFF';
  for (char32_t c : text) {
    if (unit_bytes == 2 && c > 0xFFFF) {
      units += static_cast<char32_t>(0xD800 + ((c - 0x10000) >> 10));
      units += static_cast<char32_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      units += c;
    }
  }
  std::string bytes;
  for (char32_t u : units) {
    for (int i = 0; i < unit_bytes; ++i) {
      int shift = 8 * (big_endian ? unit_bytes - 1 - i : i);
      bytes += static_cast<char>((u >> shift) & 0xFF);
    }
  }
  return bytes;
}

TEST(read_link_message, binary_messages_in_every_json_encoding) {
  const std::u32string text = U"{\"action\":\"show_notification\",\"title\":\"\u0639\U0001F600\"}";
  const std::string title_utf8 = "\xd8\xb9\xf0\x9f\x98\x80";
  const std::string utf8 = R"({"action":"show_notification","title":")" + title_utf8 + "\"}";
  auto followed_by = [&](std::u32string_view after) {
    std::u32string whole = text;
    whole.append(after);
    return whole;
  };
  const read_case cases[] = {
      {"UTF-8", utf8, true, title_utf8},
      {"UTF-8 with byte-order mark", "\xef\xbb\xbf" + utf8, true, title_utf8},
      {"UTF-16LE", encode(text, 2, false, false), true, title_utf8},
      {"UTF-16BE", encode(text, 2, true, false), true, title_utf8},
      {"UTF-16LE with byte-order mark", encode(text, 2, false, true), true, title_utf8},
      {"UTF-16BE with byte-order mark", encode(text, 2, true, true), true, title_utf8},
      {"UTF-32LE", encode(text, 4, false, false), true, title_utf8},
      {"UTF-32BE", encode(text, 4, true, false), true, title_utf8},
      {"UTF-32LE with byte-order mark", encode(text, 4, false, true), true, title_utf8},
      {"UTF-32BE with byte-order mark", encode(text, 4, true, true), true, title_utf8},
      {"broken UTF-8", "{\"action\":\"show_notification\",\"title\":\"\xff\"}", false},
      {"odd UTF-16 length", encode(text, 2, false, false) + "x", false},
      {"not JSON", encode(U"hello", 2, false, false), false},
      {"UTF-32LE with a surrogate code point",
       encode(U"{\"action\":\"show_notification\",\"title\":\"A\xDC00"
              U"B\"}",
              4, false, false),
       false},
      {"UTF-32BE with a surrogate code point",
       encode(U"{\"action\":\"show_notification\",\"msg\":\"\xD83D\xDE00\"}", 4, true, true),
       false},
      {"UTF-16 with a lone low surrogate",
       encode(U"{\"action\":\"show_notification\",\"msg\":\"\xDC00\"}", 2, false, false), false},
      {"UTF-16 escape of a lone surrogate",
       encode(U"{\"action\":\"show_notification\",\"msg\":\"\\udc00\"}", 2, true, false), false},
      {"UTF-8 with a NUL and text after the object", utf8 + "\0{}"s, false},
      {"UTF-8 with a NUL at the end", utf8 + "\0"s, false},
      {"UTF-16LE with a NUL and text after the object",
       encode(followed_by(U"\0 {}"sv), 2, false, false), false},
      {"UTF-16LE with a NUL at the end", encode(followed_by(U"\0"sv), 2, false, false), false},
      {"UTF-32BE with a NUL at the end", encode(followed_by(U"\0"sv), 4, true, true), false},
      {"UTF-16LE with half a space after the object", encode(text, 2, false, false) + " ", false},
      {"UTF-16LE with half a NUL after the object", encode(text, 2, false, false) + "\0"s, false},
      {"UTF-32LE with three bytes after the object", encode(text, 4, false, false) + " \0\0"s,
       false},
      {"UTF-16LE with white space after the object", encode(text + U" \r\n", 2, false, false), true,
       title_utf8},
  };
  for (const auto& c : cases) expect_read(c, link_frame::binary);
}

TEST(read_link_message, deep_nesting_is_ignored_not_a_stack_overflow) {
  auto nested = [](int depth) {
    return R"({"action":"show_notification","title":)" + std::string(depth, '[') +
           std::string(depth, ']') + "}";
  };
  auto shallow = read_link_message(nested(100), link_frame::text);
  ASSERT_TRUE(shallow);
  EXPECT_EQ(shallow->title, std::string(100, '[') + std::string(100, ']'));
  EXPECT_FALSE(read_link_message(nested(100000), link_frame::text));
}

}  // namespace
}  // namespace tallisk
