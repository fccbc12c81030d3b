// Fan-out: how long a broadcast cycle takes to reach every one of N pages. The cycle's
// start is seen from outside through the program's timer calls: when its 0.1 s sleep ends,
// the event loop re-arms its timer (timerfd_settime) before it does anything else. Only that
// call is traced, so the sends themselves run untraced.

#include <algorithm>
#include <map>
#include <thread>
#include <vector>

#include "measurements.hpp"
#include "page_fleet.hpp"
#include "syscall_trace.hpp"

namespace tallisk::bench {

namespace {

using namespace std::chrono_literals;
using milliseconds = std::chrono::duration<double, std::milli>;

double seconds_since_epoch(wall_time at) {
  return std::chrono::duration<double>(at.time_since_epoch()).count();
}

struct delivery {
  std::size_t pages = 0;
  double first_arrival = 0;  // seconds since the epoch
  double last_arrival = 0;
};

// Ends of the event loop's sleeps: a timer call after 50 ms without one, on the thread that
// makes the most timer calls (the server thread, ten cycles a second).
std::vector<double> loop_wake_ups(const std::vector<syscall_event>& trace) {
  std::map<int, std::size_t> calls;
  for (const auto& event : trace) ++calls[event.thread];
  if (calls.empty()) throw std::runtime_error("the trace holds no timer calls");
  const int server_thread =
      std::max_element(calls.begin(), calls.end(), [](const auto& a, const auto& b) {
        return a.second < b.second;
      })->first;
  std::vector<double> wake_ups;
  double previous = 0;
  for (const auto& event : trace) {
    if (event.thread != server_thread) continue;
    if (event.start - previous >= 0.050) wake_ups.push_back(event.start);
    previous = event.start;
  }
  return wake_ups;
}

}  // namespace

void measure_fan_out(bench_session& session) {
  const auto trace_file = session.options.out / "fan_out.strace";
  session.program.start(strace_prefix(trace_file, "timerfd_settime"));
  session.program.wait_until_listening(20s);
  std::this_thread::sleep_for(1s);

  std::vector<delivery> deliveries;
  for (std::size_t count : {1, 100, 1000}) {
    page_fleet pages(link_endpoint(), std::string(page_origin));
    pages.connect(count, 60s);
    std::this_thread::sleep_for(1s);
    for (int i = 0; i < session.options.fanout_copies; ++i) {
      const std::string part = "FAN-" + std::to_string(count) + "-" + std::to_string(100 + i);
      session.copier.copy(part);
      auto arrivals = pages.wait_for(check_and_insert_text(part), 10s);
      const auto [first, last] = std::minmax_element(arrivals.begin(), arrivals.end());
      deliveries.push_back({count, seconds_since_epoch(*first), seconds_since_epoch(*last)});
      session.pause_out_of_step();
    }
  }
  session.program.stop();

  const std::vector<double> wake_ups = loop_wake_ups(read_syscall_trace(trace_file));
  std::map<std::size_t, std::vector<double>> to_last, spread;
  for (const auto& d : deliveries) {
    // The cycle that sent it began at the last wake-up before the first page had it.
    auto after = std::upper_bound(wake_ups.begin(), wake_ups.end(), d.first_arrival);
    if (after == wake_ups.begin()) continue;
    to_last[d.pages].push_back(1000 * (d.last_arrival - *std::prev(after)));
    spread[d.pages].push_back(1000 * (d.last_arrival - d.first_arrival));
  }

  std::vector<std::vector<std::string>> rows;
  for (const auto& [pages, times] : to_last) {
    rows.push_back(figures_report::summary_row(
        std::to_string(pages) + (pages == 1 ? " page" : " pages"), summarize(times), 2));
    const summary s = summarize(spread[pages]);
    rows.back().push_back(fixed(s.median, 2));
  }
  session.report.heading("Fan-out");
  session.report.paragraph(
      "From the start of the broadcast cycle that takes a message (the end of the loop's "
      "0.1 s sleep, seen as its timer call in an strace of timerfd_settime only) to the last "
      "of N pages holding the whole message, stamped by the pages' single client thread; "
      "and the spread from the first page to the last.");
  session.report.table(
      {"", "messages", "min ms", "median ms", "p99 ms", "max ms", "first-to-last median ms"}, rows);
}

}  // namespace tallisk::bench
