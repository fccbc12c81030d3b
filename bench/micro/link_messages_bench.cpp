// The link's message texts: the outbound "check_and_insert" text built for every part code,
// and the reading of what pages send (the common small request, a binary UTF-16 one, and
// the largest message the server lets a page send).

#include <benchmark/benchmark.h>

#include <string>

#include "link/link_messages.hpp"
#include "link/ws_limits.hpp"

namespace {

void build_check_and_insert(benchmark::State& state) {
  const std::string parts[] = {
      "AB-123", "\xC3\x84\xC3\x96\xC3\x9C-\xD9\xA1\xD9\xA2\xD9\xA3",
      "\xF0\x9D\x90\x80\xF0\x9D\x90\x81\xF0\x9D\x90\x82\xF0\x9D\x90\x83\xF0\x9D\x90\x84"};
  const char* const names[] = {"ascii", "umlauts_arabic_digits", "math_bold"};
  const std::string& part = parts[state.range(0)];
  state.SetLabel(names[state.range(0)]);
  for (auto _ : state) benchmark::DoNotOptimize(tallisk::build_check_and_insert(part));
}
BENCHMARK(build_check_and_insert)->DenseRange(0, 2);

const std::string small_request =
    R"({"action": "show_notification", "title": "Vemora", "msg": "Part AB-123 added"})";

// The same request as UTF-16LE with a byte-order mark, as a binary frame.
std::string utf16le_with_bom(const std::string& ascii) {
  std::string bytes = "\xFF\xFE";
  for (char c : ascii) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

// A request just inside the size the server accepts from a page, most of it the body.
std::string largest_request() {
  const std::string head = R"({"action": "show_notification", "title": "Vemora", "msg": ")";
  const std::string tail = R"("})";
  const std::size_t body = tallisk::ws_limits{}.max_message_size - head.size() - tail.size();
  std::string text = head;
  for (std::size_t i = 0; i < body; ++i) text += static_cast<char>('a' + i % 26);
  return text + tail;
}

void read_link_message(benchmark::State& state, const std::string& message,
                       tallisk::link_frame frame) {
  if (!tallisk::read_link_message(message, frame)) {
    state.SkipWithError("the message was not read as a notification request");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(tallisk::read_link_message(message, frame));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
}
BENCHMARK_CAPTURE(read_link_message, small_text, small_request, tallisk::link_frame::text);
BENCHMARK_CAPTURE(read_link_message, binary_utf16, utf16le_with_bom(small_request),
                  tallisk::link_frame::binary);
BENCHMARK_CAPTURE(read_link_message, largest_text, largest_request(), tallisk::link_frame::text)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
