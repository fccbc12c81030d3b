#pragma once

#include <windows.h>

namespace tallisk::win {

// A file handle from CreateFileW, closed when this goes. close() reports what closing a
// written file says: the last of its bytes may fail to reach the disk only then.
class file_handle {
 public:
  explicit file_handle(HANDLE handle) : handle_(handle) {}
  ~file_handle() { close(); }
  file_handle(const file_handle&) = delete;
  file_handle& operator=(const file_handle&) = delete;

  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  bool close() {
    if (!valid()) return true;
    const bool closed = CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_;
};

// Whether an opened `file` is a regular file: a file on a disk (not a pipe or a console
// device) and not a folder.
inline bool is_regular_file(const file_handle& file) {
  BY_HANDLE_FILE_INFORMATION information{};
  return GetFileType(file.get()) == FILE_TYPE_DISK &&
         GetFileInformationByHandle(file.get(), &information) &&
         (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace tallisk::win
