#include "link/link_messages.hpp"

#include <rapidjson/document.h>
#include <rapidjson/encodedstream.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <array>

#include "text/utf8.hpp"

namespace tallisk {
namespace {

constexpr std::string_view check_and_insert_head = R"({"action": "check_and_insert", "part": ")";
constexpr std::string_view check_and_insert_tail = R"("})";

void append_u_escape(std::string& out, unsigned unit) {
  constexpr std::string_view hex = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += hex[(unit >> shift) & 0xFu];
}

// A JSON string body that is pure ASCII: everything else as lowercase \u escapes.
void append_ascii_json_string(std::string& out, std::string_view utf8) {
  while (!utf8.empty()) {
    const auto [c, length] = decode_utf8_front(utf8);
    utf8.remove_prefix(length);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\b') {
      out += "\\b";
    } else if (c == '\f') {
      out += "\\f";
    } else if (c < 0x10000) {
      append_u_escape(out, static_cast<unsigned>(c));
    } else {
      auto above = static_cast<unsigned>(c - 0x10000);
      append_u_escape(out, 0xD800u + (above >> 10));
      append_u_escape(out, 0xDC00u + (above & 0x3FFu));
    }
  }
}

constexpr unsigned parse_flags = rapidjson::kParseIterativeFlag |
                                 rapidjson::kParseValidateEncodingFlag |
                                 rapidjson::kParseNanAndInfFlag;

// Pages cannot nest values deeper than this; a deeper message is ignored, so that
// neither the reader nor the text of a non-string title can exhaust the stack.
constexpr unsigned max_nesting = 512;

// Forwards the reader's events to the document while counting how deep values nest, and
// refuses a string that is not valid UTF-8: the reader turns a lone surrogate escape
// ("\udc00") and a UTF-32 surrogate code point into the bytes of a surrogate, which no
// JSON text may stand for and no notification can show.
class depth_limited_builder {
 public:
  explicit depth_limited_builder(rapidjson::Document& document) : document_(document) {}

  bool Null() { return document_.Null(); }
  bool Bool(bool b) { return document_.Bool(b); }
  bool Int(int i) { return document_.Int(i); }
  bool Uint(unsigned u) { return document_.Uint(u); }
  bool Int64(int64_t i) { return document_.Int64(i); }
  bool Uint64(uint64_t u) { return document_.Uint64(u); }
  bool Double(double d) { return document_.Double(d); }
  bool RawNumber(const char* s, rapidjson::SizeType n, bool copy) {
    return document_.RawNumber(s, n, copy);
  }
  bool String(const char* s, rapidjson::SizeType n, bool copy) {
    return is_valid_utf8({s, n}) && document_.String(s, n, copy);
  }
  bool Key(const char* s, rapidjson::SizeType n, bool copy) {
    return is_valid_utf8({s, n}) && document_.Key(s, n, copy);
  }
  bool StartObject() { return enter() && document_.StartObject(); }
  bool EndObject(rapidjson::SizeType members) { return leave() && document_.EndObject(members); }
  bool StartArray() { return enter() && document_.StartArray(); }
  bool EndArray(rapidjson::SizeType elements) { return leave() && document_.EndArray(elements); }

 private:
  bool enter() { return ++depth_ <= max_nesting; }
  bool leave() {
    --depth_;
    return true;
  }

  rapidjson::Document& document_;
  unsigned depth_ = 0;
};

// The message's bytes for the reader. The reader takes a NUL character for the end of its
// input, so the stream also tells whether the reader got to the true end: a NUL followed by
// more text must not end a message early.
class message_stream {
 public:
  using Ch = char;
  explicit message_stream(std::string_view bytes) : bytes_(bytes) {}

  Ch Peek() const { return at_ < bytes_.size() ? bytes_[at_] : '\0'; }
  Ch Take() {
    if (at_ < bytes_.size()) return bytes_[at_++];
    read_past_end_ = true;
    return '\0';
  }
  std::size_t Tell() const { return at_; }
  // For AutoUTFInputStream's look at the first four bytes.
  const Ch* Peek4() const { return bytes_.size() - at_ >= 4 ? bytes_.data() + at_ : nullptr; }

  bool at_end() const { return at_ == bytes_.size(); }
  bool read_past_end() const { return read_past_end_; }

  // Not used by a reader; declared because the stream concept names them.
  Ch* PutBegin() { return nullptr; }
  void Put(Ch) {}
  void Flush() {}
  std::size_t PutEnd(Ch*) { return 0; }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
  bool read_past_end_ = false;
};

template <typename SourceEncoding, typename Stream>
bool parse_into(rapidjson::Document& document, Stream& stream) {
  bool parsed = false;
  auto generate = [&](rapidjson::Document& target) {
    depth_limited_builder builder(target);
    rapidjson::GenericReader<SourceEncoding, rapidjson::UTF8<>> reader;
    parsed = !reader.template Parse<parse_flags>(stream, builder).IsError();
    return parsed;
  };
  document.Populate(generate);
  return parsed;
}

std::size_t code_unit_size(rapidjson::UTFType type) {
  switch (type) {
    case rapidjson::kUTF16LE:
    case rapidjson::kUTF16BE: return 2;
    case rapidjson::kUTF32LE:
    case rapidjson::kUTF32BE: return 4;
    default: return 1;
  }
}

bool parse_link_message(rapidjson::Document& document, std::string_view message, link_frame frame) {
  message_stream bytes(message);
  if (frame == link_frame::text) {
    // A text frame is UTF-8 already; a byte-order mark there is not JSON and fails. The
    // reader stops at the first NUL: what follows it is text after the JSON value.
    return parse_into<rapidjson::UTF8<>>(document, bytes) && bytes.at_end();
  }
  // A binary frame may be UTF-8, UTF-16 or UTF-32, told by its byte-order mark or by the
  // pattern of zero bytes at its start; a UTF-8 byte-order mark is skipped.
  rapidjson::AutoUTFInputStream<unsigned, message_stream> decoded(bytes);
  if (!parse_into<rapidjson::AutoUTF<unsigned>>(document, decoded)) return false;
  // The decoder reads one character ahead, so the reader's end is the true end only when
  // that read found no bytes left; and the bytes must be whole code units (a half unit
  // would be read as if padded with zero bytes).
  return bytes.read_past_end() && message.size() % code_unit_size(decoded.GetType()) == 0;
}

// A title or body as shown: a string as it is; any other JSON value as its compact JSON text.
std::string notification_text(const rapidjson::Value& value) {
  if (value.IsString()) return {value.GetString(), value.GetStringLength()};
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>,
                    rapidjson::CrtAllocator, rapidjson::kWriteNanAndInfFlag>
      writer(buffer);
  value.Accept(writer);
  return {buffer.GetString(), buffer.GetSize()};
}

}  // namespace

std::string build_check_and_insert(std::string_view part) {
  std::string text;
  text.reserve(check_and_insert_head.size() + part.size() + check_and_insert_tail.size());
  text += check_and_insert_head;
  append_ascii_json_string(text, part);
  text += check_and_insert_tail;
  return text;
}

std::optional<notification_request> read_link_message(std::string_view message, link_frame frame) {
  rapidjson::Document document;
  if (!parse_link_message(document, message, frame) || !document.IsObject()) return std::nullopt;

  // Members are visited in order, so a repeated name ends with its last value.
  const rapidjson::Value* action = nullptr;
  const rapidjson::Value* title = nullptr;
  const rapidjson::Value* msg = nullptr;
  const rapidjson::Value* is_error = nullptr;
  for (const auto& member : document.GetObject()) {
    std::string_view name(member.name.GetString(), member.name.GetStringLength());
    if (name == "action")
      action = &member.value;
    else if (name == "title")
      title = &member.value;
    else if (name == "msg")
      msg = &member.value;
    else if (name == "is_error")
      is_error = &member.value;
  }
  if (!action || !action->IsString() ||
      std::string_view(action->GetString(), action->GetStringLength()) != "show_notification")
    return std::nullopt;

  notification_request request{.title = "Vemora", .msg = ""};
  if (title) request.title = notification_text(*title);
  if (msg) request.msg = notification_text(*msg);
  request.is_error = is_error && is_error->IsTrue();
  return request;
}

}  // namespace tallisk
