#include <windows.h>

#include <string>

#include "platform/places/log_places.hpp"
#include "platform/win/text_win.hpp"

namespace tallisk {

file_path log_file_path() {
  // %LOCALAPPDATA%: per user and per machine, where Windows programs keep what is not
  // settings (it does not roam with the profile).
  std::wstring value(MAX_PATH, L'\0');
  DWORD length =
      GetEnvironmentVariableW(L"LOCALAPPDATA", value.data(), static_cast<DWORD>(value.size()));
  if (length >= value.size()) {
    value.resize(length);
    length =
        GetEnvironmentVariableW(L"LOCALAPPDATA", value.data(), static_cast<DWORD>(value.size()));
  }
  if (length == 0 || length >= value.size()) return {};
  value.resize(length);
  // Only a full path, "C:\..." or "\\server\share\...", names a place: a relative one
  // would move with the current folder.
  const bool from_a_drive =
      value.size() >= 3 && value[1] == L':' && (value[2] == L'\\' || value[2] == L'/');
  const bool absolute = from_a_drive || value.starts_with(L"\\\\");
  if (!absolute) return {};
  return file_path(win::utf8_from_wide(value)) / "Tallisk" / "tallisk.log";
}

}  // namespace tallisk
