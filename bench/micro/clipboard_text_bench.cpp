// What the clipboard thread does with every text it reads: check the owner's UTF-8 is
// well-formed (repairing it only when not), trim, test for a part code, all on the UTF-8. Short
// codes are the common case; a 10 MB text is the worst one the watcher has to take in a single
// poll.

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "clipboard/part_code.hpp"
#include "text/utf8.hpp"

namespace {

constexpr std::size_t ten_mb = 10 * 1000 * 1000;

// Copied text as an application hands it over: the code with a line end.
const std::string short_codes[] = {
    "AB-123\r\n",
    "  \xC3\x84\xC3\x96\xC3\x9C-\xD9\xA1\xD9\xA2\xD9\xA3\n",  // umlaut capitals, Arabic digits
    "\xF0\x9D\x90\x80\xF0\x9D\x90\x81\xF0\x9D\x90\x82\xF0\x9D\x90\x83\xF0\x9D\x90\x84",  // bold
};
const char* const short_code_names[] = {"ascii", "umlauts_arabic_digits", "math_bold"};

// A long text of words: not a part code, and found so at its first space.
std::string prose(std::size_t size) {
  constexpr std::string_view line = "Copied from a long document, line after line \xE2\x80\x94 ";
  std::string text;
  text.reserve(size + line.size());
  while (text.size() < size) text += line;
  return text;
}

// A text of letters, digits and hyphens only: the part-code test must look at every one.
std::string code_like(std::size_t size) {
  std::string text(size, 'A');
  for (std::size_t i = 0; i < size; i += 7) text[i] = '-';
  for (std::size_t i = 3; i < size; i += 7) text[i] = '7';
  return " " + text + "\n";
}

void short_code_poll(benchmark::State& state) {
  const std::string& copied = short_codes[state.range(0)];
  state.SetLabel(short_code_names[state.range(0)]);
  for (auto _ : state) {
    const std::string text = tallisk::well_formed_utf8(copied);
    const std::string_view trimmed = tallisk::trim_clipboard_text(text);
    benchmark::DoNotOptimize(tallisk::is_part_code(trimmed));
  }
}
BENCHMARK(short_code_poll)->DenseRange(0, 2);

void is_part_code_short(benchmark::State& state) {
  const std::string text(tallisk::trim_clipboard_text(short_codes[0]));
  for (auto _ : state) benchmark::DoNotOptimize(tallisk::is_part_code(text));
}
BENCHMARK(is_part_code_short);

// The one pass a large text read gets: its bytes are kept when they are well-formed.
template <std::string (*make_text)(std::size_t)>
void well_formed_10mb(benchmark::State& state) {
  const std::string utf8 = make_text(ten_mb);
  for (auto _ : state) {
    state.PauseTiming();
    std::string received = utf8;
    state.ResumeTiming();
    benchmark::DoNotOptimize(tallisk::well_formed_utf8(std::move(received)));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * utf8.size()));
}
BENCHMARK(well_formed_10mb<prose>)->Name("well_formed_10mb/prose")->Unit(benchmark::kMillisecond);

template <std::string (*make_text)(std::size_t)>
void trim_and_test_10mb(benchmark::State& state) {
  const std::string text = make_text(ten_mb);
  for (auto _ : state) {
    const std::string_view trimmed = tallisk::trim_clipboard_text(text);
    benchmark::DoNotOptimize(tallisk::is_part_code(trimmed));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(trim_and_test_10mb<prose>)->Name("trim_and_test_10mb/prose");
BENCHMARK(trim_and_test_10mb<code_like>)
    ->Name("trim_and_test_10mb/code_like")
    ->Unit(benchmark::kMillisecond);

// The watcher keeps the trimmed text as `last_clipboard` and compares every later read
// with it: with a 10 MB text that stays on the clipboard, this is the cost of each poll.
void compare_with_last_10mb(benchmark::State& state) {
  const std::string last = prose(ten_mb);
  const std::string current = last;
  for (auto _ : state) benchmark::DoNotOptimize(current == last);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * last.size()));
}
BENCHMARK(compare_with_last_10mb)->Unit(benchmark::kMillisecond);

}  // namespace
