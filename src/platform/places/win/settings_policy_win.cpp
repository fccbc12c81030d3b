#include <windows.h>

#include <string>
#include <vector>

#include "platform/places/settings_policy.hpp"
#include "platform/win/text_win.hpp"

namespace tallisk {
namespace {

constexpr const wchar_t* policy_key = L"SOFTWARE\\Policies\\Tallisk";
constexpr const wchar_t* value_name = L"AllowedOrigins";
// A list of origins is a line; a value larger than a settings file may be is not one, and
// is not read into memory.
constexpr DWORD largest_value = 64 * 1024;

std::string type_name(DWORD type) {
  switch (type) {
    case REG_EXPAND_SZ: return "an expandable text (REG_EXPAND_SZ)";
    case REG_MULTI_SZ: return "a list of texts (REG_MULTI_SZ)";
    case REG_DWORD: return "a number (REG_DWORD)";
    case REG_QWORD: return "a number (REG_QWORD)";
    case REG_BINARY: return "bytes (REG_BINARY)";
    default: return "a value of type " + std::to_string(type);
  }
}

}  // namespace

std::optional<policy_value> read_allowed_origins_policy(policy_scope scope) {
  const HKEY root = scope == policy_scope::machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  policy_value policy;
  policy.name = std::string(scope == policy_scope::machine ? "HKLM" : "HKCU") + "\\" +
                win::utf8_from_wide(policy_key) + "\\" + win::utf8_from_wide(value_name);

  DWORD type = REG_NONE;
  DWORD size = 0;
  LSTATUS status =
      RegGetValueW(root, policy_key, value_name, RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr, &size);
  if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
  if (status == ERROR_SUCCESS && type != REG_SZ) {
    policy.problem = "is " + type_name(type) + ", not a text (REG_SZ)";
    return policy;
  }
  if (status == ERROR_SUCCESS && size > largest_value) {
    policy.problem = "is longer than " + std::to_string(largest_value / 1024) +
                     " KiB, so it is not a list of origins";
    return policy;
  }
  std::vector<wchar_t> text(size / sizeof(wchar_t) + 1, L'\0');
  if (status == ERROR_SUCCESS) {
    size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    status = RegGetValueW(root, policy_key, value_name, RRF_RT_REG_SZ, &type, text.data(), &size);
  }
  // Gone between the two reads: as if it had never been there.
  if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
  if (status != ERROR_SUCCESS) {
    policy.problem = "cannot be read: " + win::error_text(static_cast<DWORD>(status));
    return policy;
  }
  policy.text = win::utf8_from_wide(text.data());
  return policy;
}

}  // namespace tallisk
