// How Windows names the owners of sockets: by the owning process and its account. Wine names
// none.
// First: Asio includes winsock2.h, which must come before windows.h.
#include "socket_owner_test.hpp"

#include <windows.h>

#include <string>

namespace tallisk::test {

bool system_keeps_owners() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr;
}

std::string this_process_owner() {
  return "process " + std::to_string(GetCurrentProcessId()) + " of ";
}

}  // namespace tallisk::test
