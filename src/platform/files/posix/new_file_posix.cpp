#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "platform/files/new_file.hpp"
#include "platform/posix/unique_fd.hpp"

namespace tallisk {
namespace {

[[noreturn]] void fail(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// Moves `from` to `to` unless `to` exists. Filesystems without RENAME_NOREPLACE get a hard
// link, which fails the same way on an existing name.
void move_without_replacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
  if (errno != EINVAL && errno != ENOSYS) fail("cannot move the new file into place");
  if (::link(from.c_str(), to.c_str()) != 0) fail("cannot move the new file into place");
  ::unlink(from.c_str());
}

}  // namespace

void write_new_file(const file_path& path, std::string_view bytes) {
  // A hidden name of this process's own beside the file: ".app_icon.ico.<pid>.tmp", built by
  // appending (GCC 12 at -O3 warns wrongly, -Wrestrict, about "." + a string).
  const std::string temporary_name = std::string(".")
                                         .append(path.filename())
                                         .append(".")
                                         .append(std::to_string(::getpid()))
                                         .append(".tmp");
  const std::string temporary = std::filesystem::path(path.string()).parent_path() / temporary_name;
  unique_fd file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (file.get() < 0) fail("cannot create " + temporary);
  try {
    while (!bytes.empty()) {
      ssize_t written = ::write(file.get(), bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) fail("cannot write " + temporary);
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    // On disk before it gets its name, so that a crash cannot leave a short file behind it.
    if (::fsync(file.get()) != 0) fail("cannot write " + temporary);
    if (::close(file.release()) != 0) fail("cannot write " + temporary);
    move_without_replacing(temporary, path.string());
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
}

}  // namespace tallisk
