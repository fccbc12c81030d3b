#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tallisk::bench {

// What the kernel has counted for one thread so far.
struct thread_counters {
  pid_t thread = 0;
  std::chrono::nanoseconds run_time{};
  std::uint64_t context_switches = 0;
};

// What the kernel has counted for a process so far, summed over all its threads.
struct process_counters {
  // User plus system time (/proc/<pid>/stat), in clock ticks turned into time: coarse.
  std::chrono::nanoseconds cpu_time{};
  // Time on a CPU from the scheduler's own clock (/proc/<pid>/task/*/schedstat): exact.
  std::chrono::nanoseconds run_time{};
  // Voluntary plus involuntary context switches: each is the thread leaving the CPU, so
  // for a program that sleeps, one wake-up each.
  std::uint64_t context_switches = 0;
  std::size_t threads = 0;
  // Each thread's own counts, oldest thread (the main thread) first.
  std::vector<thread_counters> by_thread;
};

process_counters read_process_counters(pid_t pid);

struct memory_figures {
  std::size_t resident_kib = 0;       // VmRSS
  std::size_t peak_resident_kib = 0;  // VmHWM
  // Private_Clean + Private_Dirty of /proc/<pid>/smaps_rollup: the pages of this process
  // alone, without the shared libraries' pages that other programs use too.
  std::size_t private_kib = 0;
  // Anonymous of smaps_rollup: heaps, thread arenas, stacks; no mapped file's pages.
  std::size_t anonymous_kib = 0;
};

memory_figures read_memory_figures(pid_t pid);

// One mapping of /proc/<pid>/smaps.
struct mapping_figures {
  std::string name;  // the file, [heap], [stack], or empty for other anonymous memory
  std::string address;
  std::size_t size_kib = 0;
  std::size_t resident_kib = 0;
  std::size_t private_kib = 0;
};

// Every mapping of the process, in address order: which one holds the resident memory.
std::vector<mapping_figures> read_mappings(pid_t pid);

}  // namespace tallisk::bench
