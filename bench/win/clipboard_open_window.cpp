// How long the Windows clipboard reader keeps the clipboard open (every other program's
// OpenClipboard fails meanwhile), against the conversion to UTF-8 it does after closing it.
// Texts of Arabic words from a part code to just under the reader's 16 MiB bound; each run
// puts the text anew, so that the reader must open the clipboard.
//
// Built by the windows preset with -DTALLISK_BENCH=ON and run under Wine (or on Windows):
//   wine build/windows/bench/tallisk_clipboard_win_bench.exe
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/clipboard/clipboard_win.hpp"
#include "text/utf16.hpp"

namespace {

using clock_type = std::chrono::steady_clock;

void put_on_clipboard(HWND owner, const std::u16string& text) {
  if (!OpenClipboard(owner)) throw std::runtime_error("cannot open the clipboard");
  EmptyClipboard();
  const std::size_t bytes = (text.size() + 1) * sizeof(char16_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  void* data = memory ? GlobalLock(memory) : nullptr;
  if (!data) throw std::runtime_error("cannot allocate the clipboard's text");
  std::memcpy(data, text.c_str(), bytes);
  GlobalUnlock(memory);
  SetClipboardData(CF_UNICODETEXT, memory);
  CloseClipboard();
}

std::u16string arabic_text(std::size_t units) {
  const std::u16string word = u"\u0642\u0637\u0639\u0629 \u0661\u0662\u0663 ";
  std::u16string text;
  text.reserve(units + word.size());
  while (text.size() < units) text += word;
  text.resize(units);
  return text;
}

double median_ms(std::vector<double> runs) {
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

}  // namespace

int main() {
  HWND owner =
      CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (!owner) return 1;
  std::printf("%-12s %18s %26s\n", "text", "clipboard open (ms)", "conversion, closed (ms)");
  const struct {
    const char* name;
    std::size_t units;
    int runs;
  } sizes[] = {{"part code", 8, 200},
               {"64 KiB", 32 << 10, 100},
               {"1 MiB", 512 << 10, 30},
               {"16 MiB", (8 << 20) - 16, 9}};
  for (const auto& size : sizes) {
    const std::u16string text = arabic_text(size.units);
    std::vector<double> open, conversion;
    for (int run = 0; run < size.runs; ++run) {
      put_on_clipboard(owner, text);
      const auto start = clock_type::now();
      const tallisk::clipboard_units copied = tallisk::copy_clipboard_units();
      const auto closed = clock_type::now();
      const std::string utf8 = tallisk::utf8_from_utf16(copied.units);
      const auto converted = clock_type::now();
      if (copied.units != text || utf8.empty()) return 2;
      open.push_back(std::chrono::duration<double, std::milli>(closed - start).count());
      conversion.push_back(std::chrono::duration<double, std::milli>(converted - closed).count());
    }
    std::printf("%-12s %18.3f %26.3f\n", size.name, median_ms(open), median_ms(conversion));
  }
  DestroyWindow(owner);
  return 0;
}
