#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/files/open_file.hpp"
#include "platform/win/text_win.hpp"

namespace tallisk {
namespace {

// ShellExecuteW tells its failure by what it returns, not by GetLastError: 0 or one of the
// SE_ERR_* numbers, some of which are error codes of Windows' own.
std::string shell_execute_failure(std::intptr_t result) {
  switch (result) {
    case 0: return "the system is out of memory or resources (0)";
    case SE_ERR_NOASSOC: return "no program is set to open this kind of file (31)";
    case SE_ERR_ASSOCINCOMPLETE:
      return "the program set to open this kind of file is not set up completely (27)";
    case SE_ERR_DDETIMEOUT:
    case SE_ERR_DDEFAIL:
    case SE_ERR_DDEBUSY:
      return "the program set to open this kind of file did not take it (" +
             std::to_string(result) + ")";
    case SE_ERR_DLLNOTFOUND: return "a library the shell needs was not found (32)";
    case SE_ERR_SHARE: return "another program holds the file (26)";
    default: return win::error_text(static_cast<DWORD>(result));
  }
}

}  // namespace

void open_in_default_viewer(const file_path& file, viewer_failed /*failed*/) {
  // The shell may hand the file to a COM server; it asks for an apartment on this thread.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const std::wstring name = win::wide_from_utf8(file.string());
  const auto result = reinterpret_cast<std::intptr_t>(
      ShellExecuteW(nullptr, L"open", name.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (SUCCEEDED(com)) CoUninitialize();
  // Values up to 32 are failures.
  if (result <= 32)
    throw std::runtime_error("the shell cannot open it: " + shell_execute_failure(result));
}

}  // namespace tallisk
