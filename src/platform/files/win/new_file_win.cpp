#include <windows.h>

#include <string>
#include <system_error>

#include "platform/files/new_file.hpp"
#include "platform/files/win/file_handle_win.hpp"
#include "platform/win/text_win.hpp"

namespace tallisk {
namespace {

[[noreturn]] void fail(DWORD error, const std::string& what) {
  throw std::system_error(static_cast<int>(error), win::error_category(), what);
}

[[noreturn]] void fail(const char* what) { fail(GetLastError(), what); }

}  // namespace

void write_new_file(const file_path& path, std::string_view bytes) {
  // Wide names only: the ANSI code page cannot spell every folder a user may have.
  const std::wstring target = win::wide_from_utf8(path.string());
  const std::wstring name = win::wide_from_utf8(path.filename());
  const std::wstring temporary = target.substr(0, target.size() - name.size()) + L"." + name +
                                 L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
  win::file_handle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    const DWORD error = GetLastError();
    fail(error, "cannot create a file beside " + std::string(path.filename()));
  }
  try {
    while (!bytes.empty()) {
      const DWORD chunk = bytes.size() > 1u << 30 ? 1u << 30 : static_cast<DWORD>(bytes.size());
      DWORD written = 0;
      if (!WriteFile(file.get(), bytes.data(), chunk, &written, nullptr) || written == 0)
        fail("cannot write the temporary file");
      bytes.remove_prefix(written);
    }
    // On disk before it gets its name, so that a crash cannot leave a short file behind it.
    if (!FlushFileBuffers(file.get())) fail("cannot write the temporary file");
    if (!file.close()) fail("cannot write the temporary file");
    // Without MOVEFILE_REPLACE_EXISTING the move fails on a name that exists meanwhile.
    if (!MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
      fail("cannot move the new file into place");
  } catch (...) {
    file.close();
    DeleteFileW(temporary.c_str());
    throw;
  }
}

}  // namespace tallisk
