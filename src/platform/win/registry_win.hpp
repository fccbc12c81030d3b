#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

namespace tallisk::win {

struct key_closer {
  void operator()(HKEY key) const { RegCloseKey(key); }
};
// An open registry key, closed when this goes.
using key_handle = std::unique_ptr<std::remove_pointer_t<HKEY>, key_closer>;

}  // namespace tallisk::win
