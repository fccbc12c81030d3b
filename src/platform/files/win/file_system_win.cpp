#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>

#include "platform/files/file_system.hpp"
#include "platform/files/win/file_handle_win.hpp"
#include "platform/win/text_win.hpp"

namespace tallisk {
namespace {

// Wide names throughout: the ANSI code page cannot spell every folder a user may have.
std::wstring wide(const file_path& path) { return win::wide_from_utf8(path.string()); }

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Makes the folders above `file` that are missing, from the top down. Failures are left to
// the open that follows, which names the path.
void create_folders_above(const std::wstring& file) {
  // The root ("C:\", "\\server\share\") cannot be made; its separators go by unasked.
  for (std::size_t at = 1; at < file.size(); ++at) {
    if (!is_separator(file[at]) || is_separator(file[at - 1]) || file[at - 1] == L':') continue;
    const std::wstring folder = file.substr(0, at);
    if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES)
      CreateDirectoryW(folder.c_str(), nullptr);
  }
}

}  // namespace

file_kind kind_of_file(const file_path& path) {
  // No access asked: only what the file is. FILE_FLAG_BACKUP_SEMANTICS lets a folder open;
  // without FILE_FLAG_OPEN_REPARSE_POINT a symbolic link is followed.
  win::file_handle file(CreateFileW(wide(path).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? file_kind::missing
                                                                          : file_kind::other;
  }
  return win::is_regular_file(file) ? file_kind::regular : file_kind::other;
}

bool anything_at(const file_path& path) {
  // The attributes of the path itself: a link is not followed.
  return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool rename_file(const file_path& from, const file_path& to) {
  return MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool copy_and_empty_file(const file_path& from, const file_path& to) {
  if (!CopyFileW(wide(from).c_str(), wide(to).c_str(), FALSE)) return false;
  // Every sharing mode, so that a reader that lets others write does not stop it.
  win::file_handle file(CreateFileW(wide(from).c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return file.valid() && SetEndOfFile(file.get());
}

bool remove_file(const file_path& path) { return DeleteFileW(wide(path).c_str()) != 0; }

file_stream open_for_appending(const file_path& path) {
  const std::wstring name = wide(path);
  create_folders_above(name);
  // Every sharing mode: others may read the file while this program writes it ("type",
  // Notepad), remove it, and rename it. No security attributes: the handle is not inherited
  // by the programs this one starts. Appending only, as the C library's "a" would.
  HANDLE handle = CreateFileW(name.c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    throw std::system_error(static_cast<int>(GetLastError()), win::error_category(),
                            "cannot open " + path.string());
  }
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_APPEND);
  if (descriptor == -1) {
    CloseHandle(handle);
    throw std::system_error(errno, std::generic_category(), "cannot open " + path.string());
  }
  file_stream file(_fdopen(descriptor, "ab"));
  if (!file) {
    const int error = errno;
    _close(descriptor);  // and with it the handle
    throw std::system_error(error, std::generic_category(), "cannot open " + path.string());
  }
  return file;
}

}  // namespace tallisk
