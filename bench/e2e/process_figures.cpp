#include "process_figures.hpp"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace tallisk::bench {

namespace fs = std::filesystem;

namespace {

std::string read_all(const fs::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The number after "<name>:" in a /proc status file.
std::uint64_t status_field(const std::string& status, const std::string& name) {
  const auto at = status.find("\n" + name + ":");
  if (at == std::string::npos) throw std::runtime_error("no " + name + " in /proc status");
  return std::stoull(status.substr(at + name.size() + 2));
}

fs::path proc(pid_t pid) { return fs::path("/proc") / std::to_string(pid); }

}  // namespace

process_counters read_process_counters(pid_t pid) {
  process_counters counters;
  // utime and stime are fields 14 and 15; the command name before them may hold spaces,
  // so counting starts after its closing parenthesis (field 2).
  const std::string stat = read_all(proc(pid) / "stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string skipped;
  for (int field = 3; field < 14; ++field) fields >> skipped;
  std::uint64_t utime = 0, stime = 0;
  fields >> utime >> stime;
  const auto ticks_per_second = static_cast<std::uint64_t>(::sysconf(_SC_CLK_TCK));
  counters.cpu_time = std::chrono::nanoseconds((utime + stime) * 1'000'000'000 / ticks_per_second);

  for (const auto& task : fs::directory_iterator(proc(pid) / "task")) {
    try {
      std::uint64_t run_ns = 0;
      std::istringstream(read_all(task.path() / "schedstat")) >> run_ns;
      const std::string status = read_all(task.path() / "status");
      thread_counters thread{static_cast<pid_t>(std::stol(task.path().filename().string())),
                             std::chrono::nanoseconds(run_ns),
                             status_field(status, "voluntary_ctxt_switches") +
                                 status_field(status, "nonvoluntary_ctxt_switches")};
      counters.run_time += thread.run_time;
      counters.context_switches += thread.context_switches;
      counters.by_thread.push_back(thread);
    } catch (const std::runtime_error&) {
      // A thread that ended while being read has nothing more to count.
    }
  }
  // Thread ids grow in the order threads are made.
  std::sort(counters.by_thread.begin(), counters.by_thread.end(),
            [](const thread_counters& a, const thread_counters& b) { return a.thread < b.thread; });
  counters.threads = counters.by_thread.size();
  return counters;
}

memory_figures read_memory_figures(pid_t pid) {
  const std::string status = read_all(proc(pid) / "status");
  // smaps_rollup has the same "Name: value kB" lines; its first line is a header.
  const std::string rollup = "\n" + read_all(proc(pid) / "smaps_rollup");
  return {status_field(status, "VmRSS"), status_field(status, "VmHWM"),
          status_field(rollup, "Private_Clean") + status_field(rollup, "Private_Dirty"),
          status_field(rollup, "Anonymous")};
}

std::vector<mapping_figures> read_mappings(pid_t pid) {
  std::vector<mapping_figures> mappings;
  std::istringstream smaps(read_all(proc(pid) / "smaps"));
  std::string line;
  while (std::getline(smaps, line)) {
    std::istringstream fields(line);
    std::string first, rest;
    fields >> first;
    // A mapping's first line: "start-end perms offset device inode [name]"; the lines
    // after it are "Name: value kB".
    if (first.back() != ':') {
      std::string perms, offset, device, inode;
      fields >> perms >> offset >> device >> inode;
      std::getline(fields >> std::ws, rest);
      mappings.push_back({rest, first.substr(0, first.find('-')), 0, 0, 0});
      continue;
    }
    if (mappings.empty()) continue;
    std::size_t kib = 0;
    fields >> kib;
    mapping_figures& mapping = mappings.back();
    if (first == "Size:") mapping.size_kib = kib;
    if (first == "Rss:") mapping.resident_kib = kib;
    if (first == "Private_Clean:" || first == "Private_Dirty:") mapping.private_kib += kib;
  }
  return mappings;
}

}  // namespace tallisk::bench
