#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tallisk::bench {

// One system call as `strace -f -ttt -T` wrote it: which thread, what, when it started and
// ended (wall-clock seconds), and its printed arguments and result.
struct syscall_event {
  int thread = 0;
  std::string name;
  double start = 0;
  double end = 0;
  std::string text;
};

// The calls in a trace, in the order they started. A call that strace split in two, because
// another thread's call came in between, is joined again.
std::vector<syscall_event> read_syscall_trace(const std::filesystem::path& file);

// The options that make strace write what read_syscall_trace reads, tracing only `calls`
// (comma-separated) so the others run at full speed.
std::vector<std::string> strace_prefix(const std::filesystem::path& output,
                                       const std::string& calls);

}  // namespace tallisk::bench
