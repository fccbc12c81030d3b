#include <windows.h>

#include <tlhelp32.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/process/running_copies.hpp"
#include "platform/win/program_file_win.hpp"
#include "platform/win/text_win.hpp"

namespace tallisk {
namespace {

struct handle_closer {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
// A handle of a process or a snapshot; null is none.
using owned_handle = std::unique_ptr<void, handle_closer>;

// How long one copy is given to be gone once ended.
constexpr DWORD gone_within_ms = 5000;

bool same_path(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::wstring file_name_of(const std::wstring& path) {
  const auto slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The program file of the process behind `process`, or nothing when it cannot be read.
std::wstring image_of(HANDLE process) {
  std::wstring path(32768, L'\0');
  DWORD size = static_cast<DWORD>(path.size());
  if (!QueryFullProcessImageNameW(process, 0, path.data(), &size)) return {};
  path.resize(size);
  return path;
}

}  // namespace

ended_copies end_other_running_copies() {
  ended_copies result;
  const std::wstring own = win::program_file();
  const DWORD own_id = GetCurrentProcessId();
  // Sessions do not matter: a copy in another user's session holds the file as well. The
  // installer's service may end it; an ordinary user gets "access denied" for it.
  HANDLE taken = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (taken == INVALID_HANDLE_VALUE) {
    result.problems.push_back("cannot list the running programs: " +
                              win::error_text(GetLastError()));
    return result;
  }
  const owned_handle snapshot(taken);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ProcessID == own_id || !same_path(entry.szExeFile, file_name_of(own))) continue;
    const std::string which = "process " + std::to_string(entry.th32ProcessID);
    const owned_handle process(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE,
                    entry.th32ProcessID));
    if (!process) {
      const DWORD error = GetLastError();
      // One that ended meanwhile is no longer in the way.
      if (error != ERROR_INVALID_PARAMETER)
        result.problems.push_back(which + " cannot be ended: " + win::error_text(error));
      continue;
    }
    // Another program of the same name is not ours to end.
    if (!same_path(image_of(process.get()), own)) continue;
    if (!TerminateProcess(process.get(), 0) ||
        WaitForSingleObject(process.get(), gone_within_ms) != WAIT_OBJECT_0) {
      result.problems.push_back(which + " cannot be ended: " + win::error_text(GetLastError()));
      continue;
    }
    ++result.ended;
  }
  return result;
}

}  // namespace tallisk
