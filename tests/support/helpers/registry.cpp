#include "support/helpers/registry.hpp"

#include <stdexcept>
#include <vector>

namespace tallisk::test {
namespace {

constexpr REGSAM view = KEY_WOW64_64KEY;

HKEY create(HKEY root, const std::wstring& key) {
  HKEY opened = nullptr;
  if (RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &opened,
                      nullptr) != ERROR_SUCCESS)
    throw std::runtime_error("cannot make a test key");
  return opened;
}

void set(HKEY root, const std::wstring& key, const std::wstring& name, DWORD type, const void* data,
         DWORD size) {
  HKEY opened = create(root, key);
  const LSTATUS status =
      RegSetValueExW(opened, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(opened);
  if (status != ERROR_SUCCESS) throw std::runtime_error("cannot write a test value");
}

}  // namespace

std::optional<std::map<std::wstring, registry_value>> values_of(HKEY root,
                                                                const std::wstring& key) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | view, &opened) != ERROR_SUCCESS)
    return std::nullopt;
  std::map<std::wstring, registry_value> values;
  for (DWORD index = 0;; ++index) {
    std::vector<wchar_t> name(16384);
    DWORD name_size = static_cast<DWORD>(name.size());
    std::vector<BYTE> data(65536);
    DWORD data_size = static_cast<DWORD>(data.size());
    DWORD type = 0;
    if (RegEnumValueW(opened, index, name.data(), &name_size, nullptr, &type, data.data(),
                      &data_size) != ERROR_SUCCESS)
      break;
    registry_value value{type, {}};
    if (type == REG_SZ || type == REG_EXPAND_SZ)
      value.text.assign(reinterpret_cast<const wchar_t*>(data.data()), data_size / sizeof(wchar_t));
    while (!value.text.empty() && value.text.back() == L'\0') value.text.pop_back();
    values[std::wstring(name.data(), name_size)] = value;
  }
  RegCloseKey(opened);
  return values;
}

void set_text(HKEY root, const std::wstring& key, const std::wstring& name,
              const std::wstring& text, DWORD type) {
  set(root, key, name, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void set_number(HKEY root, const std::wstring& key, const std::wstring& name, DWORD number) {
  set(root, key, name, REG_DWORD, &number, sizeof number);
}

void delete_tree(HKEY root, const std::wstring& key) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_ALL_ACCESS | view, &opened) != ERROR_SUCCESS) return;
  RegDeleteTreeW(opened, nullptr);
  RegCloseKey(opened);
  RegDeleteKeyExW(root, key.c_str(), view, 0);
}

bool key_exists(HKEY root, const std::wstring& key) { return values_of(root, key).has_value(); }

}  // namespace tallisk::test
