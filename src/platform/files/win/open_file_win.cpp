#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/files/open_file.hpp"
#include "platform/win/text_win.hpp"

namespace tallisk {

void open_in_default_viewer(const file_path& file) {
  // The shell may hand the file to a COM server; it asks for an apartment on this thread.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const std::wstring name = win::wide_from_utf8(file.string());
  const auto result = reinterpret_cast<std::intptr_t>(
      ShellExecuteW(nullptr, L"open", name.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  const DWORD error = GetLastError();
  if (SUCCEEDED(com)) CoUninitialize();
  // Values up to 32 are failures.
  if (result <= 32)
    throw std::runtime_error("cannot open " + file.string() + ": " + win::error_text(error));
}

}  // namespace tallisk
