#include <windows.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/clipboard/clipboard.hpp"
#include "platform/clipboard/clipboard_win.hpp"
#include "platform/clipboard/reader/clipboard_limits.hpp"
#include "platform/clipboard/reader/clipboard_text_memory.hpp"
#include "platform/win/text_win.hpp"
#include "text/utf16.hpp"

namespace tallisk {
namespace {

// Password managers put this format beside a secret so that clipboard monitors leave it alone.
constexpr const wchar_t* exclude_format_name = L"ExcludeClipboardContentFromMonitorProcessing";

// The clipboard stays open only inside this object, whatever throws.
class open_clipboard {
 public:
  open_clipboard() {
    if (!OpenClipboard(nullptr)) {
      throw std::runtime_error("the clipboard is held open by another program: " +
                               win::error_text(GetLastError()));
    }
  }
  ~open_clipboard() { CloseClipboard(); }
  open_clipboard(const open_clipboard&) = delete;
  open_clipboard& operator=(const open_clipboard&) = delete;
};

class locked_memory {
 public:
  explicit locked_memory(HGLOBAL memory)
      : memory_(memory), data_(static_cast<const std::byte*>(GlobalLock(memory))) {
    if (!data_)
      throw std::runtime_error("cannot read the clipboard's text: " +
                               win::error_text(GetLastError()));
  }
  ~locked_memory() { GlobalUnlock(memory_); }
  locked_memory(const locked_memory&) = delete;
  locked_memory& operator=(const locked_memory&) = delete;
  const std::byte* data() const { return data_; }
  std::size_t size() const { return GlobalSize(memory_); }

 private:
  HGLOBAL memory_;
  const std::byte* data_;
};

// CF_UNICODETEXT ends at its first NUL, or at the end of its memory if a careless owner left
// the NUL out. Only copied here: it is converted once the clipboard is closed again.
std::u16string copy_unicode_text() {
  const HANDLE data = GetClipboardData(CF_UNICODETEXT);
  if (!data) {
    throw std::runtime_error("cannot get the clipboard's text: " + win::error_text(GetLastError()));
  }
  const locked_memory memory(data);
  const std::size_t bytes = memory.size();
  if (bytes > clipboard_limits.max_bytes) return {};
  std::u16string units(bytes / 2, u'\0');
  std::memcpy(units.data(), memory.data(), units.size() * sizeof(char16_t));
  if (const std::size_t end = units.find(u'\0'); end != std::u16string::npos) units.resize(end);
  return units;
}

std::u16string copy_open_clipboard() {
  static const UINT exclude_format = RegisterClipboardFormatW(exclude_format_name);
  if (exclude_format != 0 && IsClipboardFormatAvailable(exclude_format)) return {};
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT)) return {};
  return copy_unicode_text();
}

// The text of the last read and the clipboard's sequence number at that read.
struct last_read {
  DWORD sequence = 0;
  shared_clipboard_text text;
};

}  // namespace

clipboard_units copy_clipboard_units() {
  // Open for as short a time as can be: while it is, every other program's OpenClipboard
  // fails (Excel's among them). The text is copied out, and converted after closing.
  const open_clipboard clipboard;
  // Read while the clipboard is open, when nobody can change it: this number belongs to
  // exactly the content read.
  const DWORD sequence = GetClipboardSequenceNumber();
  return {sequence, copy_open_clipboard()};
}

shared_clipboard_text read_clipboard_text() {
  // Only the clipboard thread calls this, so the record needs no lock.
  static last_read last;
  // Every change of the clipboard changes its sequence number: while it stays the same the
  // last text is still the content, and the clipboard need not be opened (which would get
  // in the way of other programs) nor its data copied. 0 means the number is unknown.
  if (const DWORD sequence = GetClipboardSequenceNumber();
      last.text && sequence != 0 && sequence == last.sequence)
    return last.text;

  const clipboard_units copied = copy_clipboard_units();
  last = {copied.sequence, share_clipboard_text(utf8_from_utf16(copied.units))};
  return last.text;
}

}  // namespace tallisk
