#include <windows.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/browser_access/browser_policies.hpp"
#include "platform/browser_access/lists/browser_policy_lists.hpp"
#include "platform/win/registry_win.hpp"
#include "platform/win/text_win.hpp"

namespace tallisk {
namespace {

using win::key_handle;

struct browser {
  const char* name;
  const wchar_t* policy_key;  // under HKLM
};
constexpr browser browsers[] = {
    {"Google Chrome", L"SOFTWARE\\Policies\\Google\\Chrome"},
    {"Chromium", L"SOFTWARE\\Policies\\Chromium"},
    {"Microsoft Edge", L"SOFTWARE\\Policies\\Microsoft\\Edge"},
};

// The record of what was written: each value written, named by its key and value name,
// holding the origin written; and the keys made, parents first, in "Created".
constexpr const wchar_t* own_key = L"SOFTWARE\\Tallisk";
constexpr const wchar_t* record_key = L"SOFTWARE\\Tallisk\\BrowserAccess";
constexpr const wchar_t* created_value = L"Created";
// The machine's own keys, not the 32-bit view a 32-bit process would see.
constexpr REGSAM view = KEY_WOW64_64KEY;

std::runtime_error registry_error(const std::string& what, const std::wstring& key,
                                  LSTATUS status) {
  return std::runtime_error(what + " HKLM\\" + win::utf8_from_wide(key) + ": " +
                            win::error_text(static_cast<DWORD>(status)));
}

std::optional<key_handle> open_key(const std::wstring& path, REGSAM access) {
  HKEY key = nullptr;
  const LSTATUS status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, access | view, &key);
  if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
  if (status != ERROR_SUCCESS) throw registry_error("cannot open", path, status);
  return key_handle(key);
}

// Opens `path`, making each missing key on the way and adding those made to `made`.
key_handle make_key(const std::wstring& path, std::vector<std::wstring>& made) {
  for (std::size_t end = path.find(L'\\');; end = path.find(L'\\', end + 1)) {
    const std::wstring part = path.substr(0, end);
    HKEY key = nullptr;
    DWORD disposition = 0;
    const LSTATUS status =
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, part.c_str(), 0, nullptr, 0,
                        KEY_READ | KEY_SET_VALUE | view, nullptr, &key, &disposition);
    if (status != ERROR_SUCCESS) throw registry_error("cannot make", part, status);
    if (disposition == REG_CREATED_NEW_KEY) made.push_back(part);
    if (end == std::wstring::npos) return key_handle(key);
    RegCloseKey(key);
  }
}

// The string values of `key` (name, text); values of other types count as names in use.
std::map<std::wstring, std::wstring> values_of(HKEY key) {
  std::map<std::wstring, std::wstring> values;
  for (DWORD index = 0;; ++index) {
    std::wstring name(16384, L'\0');
    DWORD name_size = static_cast<DWORD>(name.size());
    DWORD type = 0;
    DWORD data_size = 0;
    LSTATUS status =
        RegEnumValueW(key, index, name.data(), &name_size, nullptr, &type, nullptr, &data_size);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS) continue;
    name.resize(name_size);
    std::wstring text;
    if (type == REG_SZ) {
      std::vector<wchar_t> data(data_size / sizeof(wchar_t) + 1, L'\0');
      data_size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
      if (RegGetValueW(key, nullptr, name.c_str(), RRF_RT_REG_SZ, nullptr, data.data(),
                       &data_size) == ERROR_SUCCESS)
        text = data.data();
    }
    values[name] = text;
  }
  return values;
}

void set_text(HKEY key, const std::wstring& name, const std::wstring& text) {
  const LSTATUS status =
      RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                     static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  if (status != ERROR_SUCCESS)
    throw std::runtime_error("cannot write the value " + win::utf8_from_wide(name) + ": " +
                             win::error_text(static_cast<DWORD>(status)));
}

std::vector<std::wstring> created_keys(HKEY record) {
  DWORD size = 0;
  if (RegGetValueW(record, nullptr, created_value, RRF_RT_REG_MULTI_SZ, nullptr, nullptr, &size) !=
      ERROR_SUCCESS)
    return {};
  std::vector<wchar_t> data(size / sizeof(wchar_t) + 2, L'\0');
  size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
  if (RegGetValueW(record, nullptr, created_value, RRF_RT_REG_MULTI_SZ, nullptr, data.data(),
                   &size) != ERROR_SUCCESS)
    return {};
  std::vector<std::wstring> keys;
  for (const wchar_t* at = data.data(); *at; at += keys.back().size() + 1) keys.emplace_back(at);
  return keys;
}

void set_created_keys(HKEY record, const std::vector<std::wstring>& keys) {
  std::wstring data;
  for (const auto& key : keys) data += key + L'\0';
  data += L'\0';
  const LSTATUS status = RegSetValueExW(record, created_value, 0, REG_MULTI_SZ,
                                        reinterpret_cast<const BYTE*>(data.data()),
                                        static_cast<DWORD>(data.size() * sizeof(wchar_t)));
  if (status != ERROR_SUCCESS)
    throw std::runtime_error("cannot keep the record of the keys made: " +
                             win::error_text(static_cast<DWORD>(status)));
}

bool is_empty(const std::wstring& path) {
  const auto key = open_key(path, KEY_READ);
  if (!key) return false;
  DWORD subkeys = 0, values = 0;
  return RegQueryInfoKeyW(key->get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                          &values, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
         subkeys == 0 && values == 0;
}

// Removes what the record names; the keys it made that are not empty go to `kept`,
// parents first.
browser_access_result withdraw(std::vector<std::wstring>& kept);

std::string joined(const std::vector<std::string>& texts) {
  std::string text;
  for (const auto& part : texts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

}  // namespace

browser_access_result allow_in_browsers(const std::vector<std::string>& origins) {
  // What an earlier run wrote, for other origins perhaps, goes first; the keys it made that
  // others' values keep now stay its own, to go once they are empty.
  std::vector<std::wstring> kept;
  browser_access_result result = withdraw(kept);
  if (!result.complete) return result;
  result.lines.clear();
  try {
    std::vector<std::wstring> made;
    const key_handle record = make_key(record_key, made);
    // The record's own keys go with it, not through "Created".
    made = kept;
    if (!made.empty()) set_created_keys(record.get(), made);
    for (const auto& [name, browser_key] : browsers) {
      for (const auto policy : loopback_policies) {
        const std::wstring path =
            std::wstring(browser_key) + L"\\" + win::wide_from_utf8(std::string(policy));
        const std::size_t made_before = made.size();
        const key_handle key = make_key(path, made);
        if (made.size() != made_before) set_created_keys(record.get(), made);
        std::map<std::string, std::string> present;
        for (const auto& [value, text] : values_of(key.get()))
          present[win::utf8_from_wide(value)] = win::utf8_from_wide(text);
        std::vector<std::string> added;
        for (const auto& [value, origin] : list_values_to_add(present, origins)) {
          const std::wstring value_name = win::wide_from_utf8(value);
          // Recorded first: a value written is never one the record misses.
          set_text(record.get(), path + L"\\" + value_name, win::wide_from_utf8(origin));
          set_text(key.get(), value_name, win::wide_from_utf8(origin));
          added.push_back(value + " = " + origin);
        }
        const std::string where = std::string(name) + ": HKLM\\" + win::utf8_from_wide(path);
        result.lines.push_back(added.empty() ? where + ": lists them already"
                                             : where + ": wrote " + joined(added));
      }
    }
  } catch (const std::exception& error) {
    result.complete = false;
    result.lines.push_back(std::string("browser access: ") + error.what());
  }
  return result;
}

browser_access_result withdraw_browser_access() {
  std::vector<std::wstring> kept;
  return withdraw(kept);
}

namespace {

browser_access_result withdraw(std::vector<std::wstring>& kept) {
  browser_access_result result;
  try {
    const auto record = open_key(record_key, KEY_READ | KEY_SET_VALUE);
    if (!record) {
      result.lines.push_back("browser access: nothing to remove");
      return result;
    }
    for (const auto& [recorded, origin] : values_of(record->get())) {
      if (recorded == created_value) continue;
      const auto split = recorded.rfind(L'\\');
      if (split == std::wstring::npos) continue;
      const std::wstring path = recorded.substr(0, split);
      const std::wstring value_name = recorded.substr(split + 1);
      const std::string where = "HKLM\\" + win::utf8_from_wide(recorded);
      if (const auto key = open_key(path, KEY_READ | KEY_SET_VALUE)) {
        const auto now = values_of(key->get());
        const auto found = now.find(value_name);
        if (found != now.end() && found->second == origin) {
          const LSTATUS status = RegDeleteValueW(key->get(), value_name.c_str());
          if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
            result.complete = false;
            result.lines.push_back("cannot remove " + where + ": " +
                                   win::error_text(static_cast<DWORD>(status)));
            continue;
          }
          result.lines.push_back("removed " + where + " (" + win::utf8_from_wide(origin) + ")");
        } else if (found != now.end()) {
          result.lines.push_back("left " + where + ": it was changed since");
        }
      }
      RegDeleteValueW(record->get(), recorded.c_str());
    }
    // Only the keys it made, and only when nothing else has come to live in them.
    const std::vector<std::wstring> made = created_keys(record->get());
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
      if (is_empty(*it))
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, it->c_str(), view, 0);
      else if (open_key(*it, KEY_READ))
        kept.insert(kept.begin(), *it);
    }
    RegDeleteValueW(record->get(), created_value);
  } catch (const std::exception& error) {
    result.complete = false;
    result.lines.push_back(std::string("browser access: ") + error.what());
    return result;
  }
  if (is_empty(record_key)) RegDeleteKeyExW(HKEY_LOCAL_MACHINE, record_key, view, 0);
  if (is_empty(own_key)) RegDeleteKeyExW(HKEY_LOCAL_MACHINE, own_key, view, 0);
  return result;
}

}  // namespace

}  // namespace tallisk
