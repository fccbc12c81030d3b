#include <windows.h>
#include <shellapi.h>

#include <memory>

#include "platform/process/user_output.hpp"
#include "platform/process/win/message_box_text_win.hpp"
#include "platform/win/text_win.hpp"

namespace tallisk {

namespace {

struct local_free {
  void operator()(void* memory) const { LocalFree(memory); }
};

struct handle_closer {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using owned_handle = std::unique_ptr<void, handle_closer>;

// A standard handle the starter gave us: a pipe or a file when output is redirected
// (`tallisk --version > v.txt`, a test). A GUI program started from a console gets none.
bool write_to_given_handle(DWORD which, std::string_view text) {
  HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  return WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0;
}

// The console of the cmd or PowerShell window that started us, if any.
bool write_to_parent_console(std::string_view text) {
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
  owned_handle console(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                   nullptr));
  if (console.get() == INVALID_HANDLE_VALUE) {
    console.release();
    return false;
  }
  // The prompt was printed before we started: begin on a line of our own.
  const std::wstring wide = L"\r\n" + win::wide_from_utf8(text);
  DWORD written = 0;
  return WriteConsoleW(console.get(), wide.data(), static_cast<DWORD>(wide.size()), &written,
                       nullptr) != 0;
}

// Whether anyone could see a message box: a service, or an installer's action running as
// the system, has no visible desktop, and a message box there would wait for ever.
bool has_visible_desktop() {
  USEROBJECTFLAGS flags{};
  return GetUserObjectInformationW(GetProcessWindowStation(), UOI_FLAGS, &flags, sizeof flags,
                                   nullptr) &&
         (flags.dwFlags & WSF_VISIBLE) != 0;
}

}  // namespace

std::vector<std::string> program_arguments(int, char**) {
  // The narrow argv is in the system code page, which loses characters of other languages.
  int count = 0;
  std::unique_ptr<LPWSTR, local_free> wide(CommandLineToArgvW(GetCommandLineW(), &count));
  std::vector<std::string> arguments;
  if (!wide) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(win::utf8_from_wide(wide.get()[i]));
  return arguments;
}

void tell_user(std::string_view text, bool is_error) {
  if (write_to_given_handle(is_error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE, text)) return;
  if (write_to_parent_console(text)) return;
  if (!has_visible_desktop()) return;
  // The box wraps its paragraphs itself, to its own width and font.
  MessageBoxW(nullptr, win::wide_from_utf8(win::message_box_text(text)).c_str(), L"Tallisk",
              MB_OK | (is_error ? MB_ICONERROR : MB_ICONINFORMATION));
}

}  // namespace tallisk
