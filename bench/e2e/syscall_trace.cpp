#include "syscall_trace.hpp"

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace tallisk::bench {

namespace {

constexpr std::string_view unfinished_mark = " <unfinished ...>";
constexpr std::string_view resumed_open = "<... ";
constexpr std::string_view resumed_close = " resumed>";

bool is_call_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// The " <0.000123>" strace -T puts at the end of a finished call, in seconds.
std::optional<double> trailing_duration(std::string_view& rest) {
  if (!rest.ends_with('>')) return std::nullopt;
  const auto open = rest.rfind(" <");
  if (open == std::string_view::npos) return std::nullopt;
  const std::string number(rest.substr(open + 2, rest.size() - open - 3));
  rest = rest.substr(0, open);
  try {
    return std::stod(number);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

// Lines are "<thread> <seconds.micro> <call>", where the call is whole
// ("name(args) = result <duration>"), or started ("name(args <unfinished ...>"), or the
// end of a started one ("<... name resumed>args) = result <duration>"). Signals and exits
// are not calls and are passed over.
std::vector<syscall_event> read_syscall_trace(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read the trace " + file.string());
  std::vector<syscall_event> events;
  std::map<int, syscall_event> unfinished;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream head(line);
    int thread = 0;
    double at = 0;
    if (!(head >> thread >> at)) continue;
    std::string_view rest(line);
    rest.remove_prefix(
        std::min<std::size_t>(rest.size(), static_cast<std::size_t>(head.tellg()) + 1));

    if (rest.starts_with(resumed_open)) {
      const auto close = rest.find(resumed_close);
      if (close == std::string_view::npos) continue;
      const std::string name(rest.substr(resumed_open.size(), close - resumed_open.size()));
      rest.remove_prefix(close + resumed_close.size());
      auto started = unfinished.find(thread);
      const auto duration = trailing_duration(rest);
      if (started == unfinished.end() || started->second.name != name || !duration) continue;
      syscall_event event = std::move(started->second);
      unfinished.erase(started);
      event.text += rest;
      event.end = event.start + *duration;
      events.push_back(std::move(event));
      continue;
    }
    const auto paren = rest.find('(');
    if (paren == std::string_view::npos || !is_call_name(rest.substr(0, paren))) continue;
    syscall_event event{thread, std::string(rest.substr(0, paren)), at, at, {}};
    rest.remove_prefix(paren + 1);
    if (rest.ends_with(unfinished_mark)) {
      event.text = rest.substr(0, rest.size() - unfinished_mark.size());
      unfinished[thread] = std::move(event);
    } else if (const auto duration = trailing_duration(rest)) {
      event.text = rest;
      event.end = at + *duration;
      events.push_back(std::move(event));
    }
  }
  std::stable_sort(
      events.begin(), events.end(),
      [](const syscall_event& a, const syscall_event& b) { return a.start < b.start; });
  return events;
}

std::vector<std::string> strace_prefix(const std::filesystem::path& output,
                                       const std::string& calls) {
  // --seccomp-bpf stops the program only at the traced calls; -s is long enough to show a
  // whole X reply or WebSocket frame holding a part code.
  return {"strace", "-f", "--seccomp-bpf",  "-ttt", "-T",           "-s",
          "512",    "-e", "trace=" + calls, "-o",   output.string()};
}

}  // namespace tallisk::bench
