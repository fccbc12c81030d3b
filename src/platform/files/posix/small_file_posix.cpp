#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/files/small_file.hpp"
#include "platform/posix/unique_fd.hpp"

namespace tallisk {
namespace {

small_file failed(int error) {
  return {small_file_status::failed, {}, std::generic_category().message(error)};
}

}  // namespace

small_file read_small_file(const file_path& path, std::size_t limit) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer for ever.
  unique_fd file(::open(path.string().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {small_file_status::missing, {}, {}};
    return failed(errno);
  }
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return failed(errno);
  if (!S_ISREG(status.st_mode)) return {small_file_status::not_a_regular_file, {}, {}};

  small_file result{small_file_status::read, std::string(limit + 1, '\0'), {}};
  std::size_t filled = 0;
  while (filled < result.bytes.size()) {
    ssize_t got = ::read(file.get(), result.bytes.data() + filled, result.bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return failed(errno);
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  result.bytes.resize(filled);
  return result;
}

}  // namespace tallisk
