#include <windows.h>

#include <string>
#include <system_error>

#include "platform/process/program_directory.hpp"
#include "platform/win/text_win.hpp"

namespace tallisk {

file_path program_directory() {
  // Wide characters throughout, so a folder named in any script works; the buffer grows
  // for paths past MAX_PATH, which GetModuleFileNameW cuts short without saying so but
  // by filling the buffer to its end.
  std::wstring file(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, file.data(), static_cast<DWORD>(file.size()));
    if (length == 0) {
      throw std::system_error(static_cast<int>(GetLastError()), win::error_category(),
                              "cannot name the program file");
    }
    if (length < file.size()) {
      // The module's name is a full path: its folder is all before the last separator,
      // which stays when it is the drive's root ("C:\\").
      std::size_t end = file.find_last_of(L"\\/");
      if (end == std::wstring::npos) end = 0;
      if (end == 2 && file[1] == L':') end = 3;
      file.resize(end);
      return win::utf8_from_wide(file);
    }
    if (file.size() >= 32768) {
      throw std::system_error(std::make_error_code(std::errc::filename_too_long),
                              "cannot name the program file");
    }
    file.resize(file.size() * 2);
  }
}

}  // namespace tallisk
