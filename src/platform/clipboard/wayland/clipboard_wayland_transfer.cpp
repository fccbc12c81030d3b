#include "platform/clipboard/wayland/clipboard_wayland_transfer.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace tallisk::wayland {
namespace {

using clock = std::chrono::steady_clock;

// Waits until the pipe has bytes or is closed; false once `until` has passed.
bool wait_readable(int fd, clock::time_point until) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - clock::now());
    if (left.count() <= 0) return false;
    pollfd entry{fd, POLLIN, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR)
      throw std::runtime_error(std::string("cannot wait for the clipboard's content: ") +
                               std::strerror(errno));
  }
}

}  // namespace

pipe_content read_pipe(const unique_fd& read_end, const clipboard_transfer_limits& limits) {
  const auto transfer_end = clock::now() + limits.transfer_timeout;
  pipe_content content;
  std::array<char, 64 * 1024> chunk;
  for (;;) {
    const ssize_t got = ::read(read_end.get(), chunk.data(), chunk.size());
    if (got == 0) return content;
    if (got > 0) {
      const auto size = static_cast<std::size_t>(got);
      if (size > limits.max_bytes - content.bytes.size()) {
        std::string().swap(content.bytes);
        content.status = transfer_status::too_large;
        return content;
      }
      content.bytes.append(chunk.data(), size);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK)
      throw std::runtime_error(std::string("cannot read the clipboard's content: ") +
                               std::strerror(errno));
    const auto until = std::min(clock::now() + limits.answer_timeout, transfer_end);
    if (!wait_readable(read_end.get(), until))
      throw_transfer_timeout(clock::now() >= transfer_end, limits);
  }
}

}  // namespace tallisk::wayland
