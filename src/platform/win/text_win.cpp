#include "platform/win/text_win.hpp"

#include <cstdio>
#include <memory>

#include "text/utf16.hpp"

namespace tallisk::win {

// Wide text is UTF-16 in a 16-bit wchar_t: its units copied to and from char16_t go
// through the program's own conversions, so broken text reads the same as on Linux.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

std::wstring wide_from_utf8(std::string_view utf8) {
  const std::u16string utf16 = utf16_from_utf8(utf8);
  return std::wstring(utf16.begin(), utf16.end());
}

std::string utf8_from_wide(std::wstring_view wide) {
  return utf8_from_utf16(std::u16string(wide.begin(), wide.end()));
}

std::wstring fit_buffer(std::wstring text, std::size_t capacity) {
  for (wchar_t& unit : text)
    if (unit == L'\0') unit = L'\xFFFD';
  if (capacity == 0) return {};
  const std::size_t room = capacity - 1;
  if (text.size() <= room) return text;
  std::size_t cut = room - 1;  // one unit left for the ellipsis
  // Never between the two halves of a surrogate pair.
  if (cut > 0 && text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF) --cut;
  text.resize(cut);
  text += L'\x2026';
  return text;
}

namespace {

// The socket errors a user may meet, for a system that has no text for them.
std::string_view own_words(DWORD error) {
  switch (error) {
    case WSAEACCES: return "the system refused access to the socket (the port may be reserved)";
    case WSAEADDRINUSE: return "the address and port are in use by another program";
    case WSAEADDRNOTAVAIL: return "the address is not one of this computer's";
    case WSAENETDOWN: return "the network is down";
    case WSAENETUNREACH: return "the network cannot be reached";
    case WSAECONNABORTED: return "the connection was ended on this computer";
    case WSAECONNRESET: return "the connection was reset by the other side";
    case WSAENOBUFS: return "the system has no room left for another socket";
    case WSAETIMEDOUT: return "the connection timed out";
    case WSAECONNREFUSED: return "the connection was refused";
    case WSAEMFILE: return "the program has too many sockets open";
    case WSANOTINITIALISED: return "the program's use of sockets was not started";
    default: return {};
  }
}

class windows_error_category : public std::error_category {
 public:
  const char* name() const noexcept override { return "windows"; }
  std::string message(int error) const override { return error_text(static_cast<DWORD>(error)); }
  std::error_condition default_error_condition(int error) const noexcept override {
    return std::system_category().default_error_condition(error);
  }
};

}  // namespace

std::string error_text(DWORD error) {
  wchar_t* message = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  const std::unique_ptr<wchar_t, decltype(&LocalFree)> owned(message, &LocalFree);
  std::wstring_view words(message, message ? length : 0);
  while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' || words.back() == L' '))
    words.remove_suffix(1);
  std::string text;
  if (!words.empty())
    text = utf8_from_wide(words);
  else if (const std::string_view own = own_words(error); !own.empty())
    text = own;
  else
    text = "an error Windows has no text for";
  // COM-style codes (0x8...) read better in hexadecimal, as Microsoft documents them.
  char number[16];
  std::snprintf(number, sizeof number, error > 0xFFFF ? " (0x%08lX)" : " (%lu)", error);
  text += number;
  return text;
}

const std::error_category& error_category() {
  static const windows_error_category category;
  return category;
}

}  // namespace tallisk::win
