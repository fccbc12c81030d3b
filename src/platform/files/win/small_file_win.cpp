#include <windows.h>

#include "platform/files/small_file.hpp"
#include "platform/files/win/file_handle_win.hpp"
#include "platform/win/text_win.hpp"

namespace tallisk {
namespace {

small_file failed(DWORD error) { return {small_file_status::failed, {}, win::error_text(error)}; }

}  // namespace

small_file read_small_file(const file_path& path, std::size_t limit) {
  // FILE_FLAG_BACKUP_SEMANTICS lets a folder open too, so that it is reported as what it
  // is rather than as "access denied"; sharing everything leaves an editor free to save.
  win::file_handle file(CreateFileW(win::wide_from_utf8(path.string()).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
      return {small_file_status::missing, {}, {}};
    return failed(error);
  }
  // A pipe or a console device is not a file on a disk; a folder is one, but a folder.
  if (!win::is_regular_file(file)) return {small_file_status::not_a_regular_file, {}, {}};

  small_file result{small_file_status::read, std::string(limit + 1, '\0'), {}};
  std::size_t filled = 0;
  while (filled < result.bytes.size()) {
    const std::size_t left = result.bytes.size() - filled;
    const DWORD chunk = left > 1u << 30 ? 1u << 30 : static_cast<DWORD>(left);
    DWORD got = 0;
    if (!ReadFile(file.get(), result.bytes.data() + filled, chunk, &got, nullptr))
      return failed(GetLastError());
    if (got == 0) break;
    filled += got;
  }
  result.bytes.resize(filled);
  return result;
}

}  // namespace tallisk
