#include <windows.h>

#include <stdexcept>
#include <string>

#include "platform/autostart/autostart.hpp"
#include "platform/win/program_file_win.hpp"
#include "platform/win/registry_win.hpp"
#include "platform/win/text_win.hpp"

namespace tallisk {
namespace {

constexpr const wchar_t* run_key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* value_name = L"Tallisk";

using win::key_handle;

key_handle open_run_key(REGSAM access) {
  HKEY key = nullptr;
  const LSTATUS status =
      RegCreateKeyExW(HKEY_CURRENT_USER, run_key, 0, nullptr, 0, access, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS)
    throw std::runtime_error("cannot open HKCU\\" + win::utf8_from_wide(run_key) + ": " +
                             win::error_text(static_cast<DWORD>(status)));
  return key_handle(key);
}

bool has_run_value(HKEY root) {
  DWORD type = 0;
  const LSTATUS status =
      RegGetValueW(root, run_key, value_name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                   &type, nullptr, nullptr);
  return status == ERROR_SUCCESS;
}

}  // namespace

bool starts_at_sign_in() { return has_run_value(HKEY_CURRENT_USER); }

bool machine_starts_at_sign_in() { return has_run_value(HKEY_LOCAL_MACHINE); }

void set_start_at_sign_in(bool on) {
  const key_handle key = open_run_key(KEY_SET_VALUE);
  LSTATUS status;
  if (on) {
    // Quoted, so that a path with spaces is not read as a program and its arguments.
    const std::wstring command = L"\"" + win::program_file() + L"\"";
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
