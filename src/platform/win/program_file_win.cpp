#include <windows.h>

#include <stdexcept>

#include "platform/win/program_file_win.hpp"
#include "platform/win/text_win.hpp"

namespace tallisk::win {

std::wstring program_file() {
  // Paths may be longer than MAX_PATH: grow until the whole path fits.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0)
      throw std::runtime_error("cannot find the program file: " + error_text(GetLastError()));
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace tallisk::win
