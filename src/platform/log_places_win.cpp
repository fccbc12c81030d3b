#include <windows.h>

#include <string>

#include "platform/log_places.hpp"

namespace tallisk {

namespace fs = std::filesystem;

fs::path log_file_path() {
  // %LOCALAPPDATA%: per user and per machine, where Windows programs keep what is not
  // settings (it does not roam with the profile).
  std::wstring value(MAX_PATH, L'\0');
  DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", value.data(),
                                         static_cast<DWORD>(value.size()));
  if (length >= value.size()) {
    value.resize(length);
    length = GetEnvironmentVariableW(L"LOCALAPPDATA", value.data(),
                                     static_cast<DWORD>(value.size()));
  }
  if (length == 0 || length >= value.size()) return {};
  value.resize(length);
  fs::path base(value);
  if (!base.is_absolute()) return {};
  return base / L"Tallisk" / L"tallisk.log";
}

}  // namespace tallisk
