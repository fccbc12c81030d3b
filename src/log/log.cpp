#include "log/log.hpp"

#include <cstdio>
#include <mutex>
#include <string>

namespace tallisk {
namespace {

std::mutex& log_mutex() {
  static std::mutex mutex;
  return mutex;
}

log_copy& copy_target() {
  static log_copy copy;
  return copy;
}

std::string one_line(std::string_view prefix, std::string_view text) {
  std::string line;
  line.reserve(prefix.size() + text.size() + 1);
  line += prefix;
  for (const char c : text) line += (c == '\n' || c == '\r') ? ' ' : c;
  line += '\n';
  return line;
}

// C's streams, not iostreams: one line needs no more, and on Windows iostreams bring the
// whole of libstdc++'s locale machinery into the program.
void write_line(std::FILE* stream, const std::string& line) noexcept {
  try {
    const std::lock_guard lock(log_mutex());
    // One write of the whole line, flushed at once: a pipe or a file may be all there is to
    // read, and a process ended by quit_app flushes nothing. A stream that failed before (a
    // closed pipe) is given another chance; a failure now is quiet: there is nowhere left
    // to say so.
    std::clearerr(stream);
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fflush(stream);
    if (const log_copy& copy = copy_target())
      copy(std::string_view(line).substr(0, line.size() - 1));
  } catch (...) {
    // Logging never fails towards its caller.
  }
}

}  // namespace

void log_line(std::string_view text) { write_line(stderr, one_line("Tallisk: ", text)); }

void log_output_line(std::string_view text) { write_line(stdout, one_line("", text)); }

void set_log_copy(log_copy copy) {
  const std::lock_guard lock(log_mutex());
  copy_target() = std::move(copy);
}

}  // namespace tallisk
