#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/files/file_system.hpp"
#include "platform/posix/unique_fd.hpp"

namespace tallisk {

namespace fs = std::filesystem;

file_kind kind_of_file(const file_path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path.string(), error);
  if (status.type() == fs::file_type::not_found) return file_kind::missing;
  return status.type() == fs::file_type::regular ? file_kind::regular : file_kind::other;
}

bool anything_at(const file_path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path.string(), error));
}

bool rename_file(const file_path& from, const file_path& to) {
  std::error_code error;
  fs::rename(from.string(), to.string(), error);
  return !error;
}

bool copy_and_empty_file(const file_path& from, const file_path& to) {
  std::error_code error;
  fs::copy_file(from.string(), to.string(), fs::copy_options::overwrite_existing, error);
  if (!error) fs::resize_file(from.string(), 0, error);
  return !error;
}

bool remove_file(const file_path& path) {
  std::error_code error;
  return fs::remove(path.string(), error);
}

file_stream open_for_appending(const file_path& path) {
  const fs::path folder = fs::path(path.string()).parent_path();
  std::error_code error;
  if (!folder.empty()) fs::create_directories(folder, error);
  // O_NONBLOCK: opening a FIFO would otherwise wait for a reader for ever. O_CLOEXEC, so a
  // started viewer or xdg-open does not hold the file.
  unique_fd file(::open(path.string().c_str(),
                        O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
  if (!file) {
    // A FIFO without a reader (ENXIO) and a folder (EISDIR) are not regular files either.
    if (errno == ENXIO || errno == EISDIR)
      throw not_a_regular_file(path.string() + " is not a regular file");
    // The folder's failure is the cause when there is one (a file where a folder should be).
    if (!error) error.assign(errno, std::generic_category());
    throw std::system_error(error, "cannot open " + path.string());
  }
  // Examined once opened, so nothing can be swapped in between.
  struct stat status {};
  if (::fstat(file.get(), &status) != 0)
    throw std::system_error(errno, std::generic_category(), "cannot examine " + path.string());
  if (!S_ISREG(status.st_mode)) throw not_a_regular_file(path.string() + " is not a regular file");
  // Writes to a regular file wait as they always do.
  const int flags = ::fcntl(file.get(), F_GETFL);
  if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
    throw std::system_error(errno, std::generic_category(), "cannot open " + path.string());
  file_stream stream(::fdopen(file.get(), "ab"));
  if (!stream)
    throw std::system_error(errno, std::generic_category(), "cannot open " + path.string());
  file.release();
  return stream;
}

}  // namespace tallisk
