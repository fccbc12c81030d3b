#include <windows.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/autostart/autostart.hpp"
#include "platform/win/text_win.hpp"

namespace tallisk {
namespace {

constexpr const wchar_t* run_key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* value_name = L"Tallisk";

struct key_closer {
  void operator()(HKEY key) const { RegCloseKey(key); }
};
using key_handle = std::unique_ptr<std::remove_pointer_t<HKEY>, key_closer>;

key_handle open_run_key(REGSAM access) {
  HKEY key = nullptr;
  const LSTATUS status =
      RegCreateKeyExW(HKEY_CURRENT_USER, run_key, 0, nullptr, 0, access, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS)
    throw std::runtime_error("cannot open HKCU\\" + win::utf8_from_wide(run_key) + ": " +
                             win::error_text(static_cast<DWORD>(status)));
  return key_handle(key);
}

std::wstring running_program() {
  // Paths may be longer than MAX_PATH: grow until the whole path fits.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0)
      throw std::runtime_error("cannot find the program file: " + win::error_text(GetLastError()));
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace

bool starts_at_sign_in() {
  DWORD type = 0;
  const LSTATUS status =
      RegGetValueW(HKEY_CURRENT_USER, run_key, value_name,
                   RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, &type, nullptr, nullptr);
  return status == ERROR_SUCCESS;
}

void set_start_at_sign_in(bool on) {
  const key_handle key = open_run_key(KEY_SET_VALUE);
  LSTATUS status;
  if (on) {
    // Quoted, so that a path with spaces is not read as a program and its arguments.
    const std::wstring command = L"\"" + running_program() + L"\"";
    status = RegSetValueExW(key.get(), value_name, 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(command.c_str()),
                            static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
  } else {
    status = RegDeleteValueW(key.get(), value_name);
    if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
  }
  if (status != ERROR_SUCCESS)
    throw std::runtime_error(std::string("cannot ") + (on ? "set" : "remove") +
                             " the value Tallisk under HKCU\\" + win::utf8_from_wide(run_key) +
                             ": " + win::error_text(static_cast<DWORD>(status)));
}

}  // namespace tallisk
