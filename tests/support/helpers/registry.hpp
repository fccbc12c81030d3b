#pragma once

// The registry of the Wine prefix the Windows tests run in, written and read the plain way
// so that the program's own registry code is checked against it.

#include <windows.h>

#include <map>
#include <optional>
#include <string>

namespace tallisk::test {

struct registry_value {
  DWORD type = REG_NONE;
  std::wstring text;  // of a string value
};

// Every value of `key` (64-bit view), or nothing when the key does not exist.
std::optional<std::map<std::wstring, registry_value>> values_of(HKEY root, const std::wstring& key);

void set_text(HKEY root, const std::wstring& key, const std::wstring& name,
              const std::wstring& text, DWORD type = REG_SZ);
void set_number(HKEY root, const std::wstring& key, const std::wstring& name, DWORD number);

// Removes `key` with everything below it; a missing key is fine.
void delete_tree(HKEY root, const std::wstring& key);

bool key_exists(HKEY root, const std::wstring& key);

}  // namespace tallisk::test
