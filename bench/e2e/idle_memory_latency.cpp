// One untraced run of the program: what it costs while nothing happens, how much memory it
// holds, and how long a copied part code takes to reach a page.

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "measurements.hpp"
#include "page_fleet.hpp"
#include "process_figures.hpp"

namespace tallisk::bench {

namespace {

using namespace std::chrono_literals;
using seconds = std::chrono::duration<double>;
using milliseconds = std::chrono::duration<double, std::milli>;

struct thread_cost {
  double cpu_percent = 0;
  double wakeups_per_second = 0;
};

struct idle_cost {
  double cpu_percent = 0;       // of one core, from the scheduler's run time
  double tick_cpu_percent = 0;  // the same from utime + stime, in 10 ms ticks
  double wakeups_per_second = 0;
  std::size_t threads = 0;
  std::vector<thread_cost> by_thread;  // oldest thread first
};

idle_cost measure_idle(pid_t pid, std::chrono::seconds span) {
  const auto before = read_process_counters(pid);
  const auto started = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(span);
  const auto after = read_process_counters(pid);
  const double wall = seconds(std::chrono::steady_clock::now() - started).count();
  auto percent = [&](std::chrono::nanoseconds run) { return 100 * seconds(run).count() / wall; };
  auto per_second = [&](std::uint64_t switches) { return static_cast<double>(switches) / wall; };
  idle_cost cost{percent(after.run_time - before.run_time),
                 percent(after.cpu_time - before.cpu_time),
                 per_second(after.context_switches - before.context_switches),
                 after.threads,
                 {}};
  for (const auto& thread : after.by_thread) {
    auto earlier = std::find_if(before.by_thread.begin(), before.by_thread.end(),
                                [&](const auto& t) { return t.thread == thread.thread; });
    if (earlier == before.by_thread.end()) continue;
    cost.by_thread.push_back({percent(thread.run_time - earlier->run_time),
                              per_second(thread.context_switches - earlier->context_switches)});
  }
  return cost;
}

// Start-up makes its threads in this order; the tray runs on the main thread.
std::string thread_label(std::size_t index) {
  constexpr const char* names[] = {"main thread (tray)", "server thread", "clipboard thread"};
  return index < std::size(names) ? names[index] : "thread " + std::to_string(index + 1);
}

std::vector<std::vector<std::string>> thread_rows(const idle_cost& empty, const idle_cost& large) {
  std::vector<std::vector<std::string>> rows;
  for (std::size_t i = 0; i < std::max(empty.by_thread.size(), large.by_thread.size()); ++i) {
    std::vector<std::string> row{thread_label(i)};
    for (const idle_cost* cost : {&empty, &large}) {
      if (i < cost->by_thread.size()) {
        row.push_back(fixed(cost->by_thread[i].cpu_percent, 4));
        row.push_back(fixed(cost->by_thread[i].wakeups_per_second, 1));
      } else {
        row.insert(row.end(), {"-", "-"});
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<std::string> idle_row(const std::string& label, const idle_cost& cost) {
  return {label, fixed(cost.cpu_percent, 4), fixed(cost.tick_cpu_percent, 3),
          fixed(cost.wakeups_per_second, 1), std::to_string(cost.threads)};
}

std::vector<std::string> memory_row(const std::string& label, const memory_figures& memory) {
  auto mib = [](std::size_t kib) { return fixed(static_cast<double>(kib) / 1024, 1); };
  return {label, mib(memory.resident_kib), mib(memory.private_kib), mib(memory.anonymous_kib),
          mib(memory.peak_resident_kib)};
}

constexpr std::size_t large_mapping_kib = 256;

std::string mapping_name(const mapping_figures& mapping) {
  if (mapping.name.empty()) return "anonymous at " + mapping.address;
  // Files by their name alone: the folders say nothing here.
  const auto slash = mapping.name.rfind('/');
  return slash == std::string::npos ? mapping.name : mapping.name.substr(slash + 1);
}

std::vector<std::vector<std::string>> mapping_rows(
    const std::vector<std::pair<std::string, const std::vector<mapping_figures>*>>& runs) {
  std::vector<std::vector<std::string>> rows;
  for (const auto& [label, mappings] : runs) {
    mapping_figures others;
    std::size_t other_count = 0;
    for (const mapping_figures& mapping : *mappings) {
      if (mapping.resident_kib >= large_mapping_kib) {
        rows.push_back({label, mapping_name(mapping), std::to_string(mapping.size_kib),
                        std::to_string(mapping.resident_kib), std::to_string(mapping.private_kib)});
        continue;
      }
      ++other_count;
      others.size_kib += mapping.size_kib;
      others.resident_kib += mapping.resident_kib;
      others.private_kib += mapping.private_kib;
    }
    rows.push_back({label, std::to_string(other_count) + " other mappings",
                    std::to_string(others.size_kib), std::to_string(others.resident_kib),
                    std::to_string(others.private_kib)});
  }
  return rows;
}

// About 10 MB of text with line breaks and spaces: a document, not a part code.
std::string ten_megabytes_of_text() {
  const std::string line =
      "A long copied document, line after line, to see what a large "
      "clipboard costs the watcher.\n";
  std::string text;
  text.reserve(10'000'000 + line.size());
  while (text.size() < 10'000'000) text += line;
  return text;
}

}  // namespace

void measure_idle_memory_and_latency(bench_session& session) {
  figures_report& report = session.report;
  program_under_test& program = session.program;

  // First run: pages. Ends after the 1,000 pages have left, so that what they cost the
  // program is measured apart from the large clipboard text below.
  program.start();
  program.wait_until_listening(10s);
  // The tray's registration and the first clipboard read are over by then.
  std::this_thread::sleep_for(2s);
  pid_t pid = program.pid();

  std::vector<std::vector<std::string>> page_rows;
  page_rows.push_back(memory_row("idle, no page", read_memory_figures(pid)));
  const idle_cost empty_idle = measure_idle(pid, session.options.idle);

  std::vector<double> latencies;
  {
    page_fleet pages(link_endpoint(), std::string(page_origin));
    pages.connect(1, 10s);
    std::this_thread::sleep_for(1s);
    page_rows.push_back(memory_row("idle, 1 page", read_memory_figures(pid)));

    std::ofstream samples(session.options.out / "latency_ms.txt");
    for (int i = 0; i < session.options.copies; ++i) {
      const std::string part = "LAT-" + std::to_string(10000 + i);
      const auto copied = session.copier.copy(part);
      const auto arrived = pages.wait_for(check_and_insert_text(part), 5s).front();
      latencies.push_back(milliseconds(arrived - copied).count());
      samples << fixed(latencies.back(), 3) << "\n";
      session.pause_out_of_step();
    }

    pages.connect(1000, 60s);
    std::this_thread::sleep_for(2s);
    page_rows.push_back(memory_row("idle, 1,000 pages", read_memory_figures(pid)));
  }
  // The program sees the pages go at its next read of each connection.
  std::this_thread::sleep_for(3s);
  page_rows.push_back(memory_row("idle, after the 1,000 pages left", read_memory_figures(pid)));
  const auto mappings_after_pages = read_mappings(pid);
  program.stop();

  // Second run: the large clipboard text alone, in a program started afresh, so that no
  // memory of the pages is in its figures.
  program.start();
  program.wait_until_listening(10s);
  std::this_thread::sleep_for(2s);
  pid = program.pid();

  std::vector<std::vector<std::string>> clipboard_rows;
  clipboard_rows.push_back(memory_row("idle, no page, nothing copied", read_memory_figures(pid)));
  session.copier.copy(ten_megabytes_of_text());
  // Read in one poll (tens of milliseconds); the rest is margin.
  std::this_thread::sleep_for(3s);
  clipboard_rows.push_back(
      memory_row("after a 10 MB text was copied (peak: its read)", read_memory_figures(pid)));
  const idle_cost large_idle = measure_idle(pid, session.options.idle);
  clipboard_rows.push_back(
      memory_row("idle, 10 MB text on the clipboard", read_memory_figures(pid)));
  session.copier.copy("small text");
  std::this_thread::sleep_for(3s);
  clipboard_rows.push_back(memory_row("after a small text replaced it", read_memory_figures(pid)));
  const auto mappings_after_text = read_mappings(pid);
  program.stop();

  report.heading("Copy-to-page latency");
  report.paragraph(
      "One page connected. Each copy is a new part code put on the clipboard by xclip; the "
      "time runs from the X server's report of the new clipboard owner (XFixes) to the whole "
      "WebSocket message at the page. Between copies a random pause of 0 to 200 ms puts the "
      "copies at every phase of the two 0.1 s loops. Design: 0.1 s on average, at most about "
      "0.2 s plus the work.");
  report.table({"", "copies", "min ms", "median ms", "p99 ms", "max ms"},
               {figures_report::summary_row("copy to page", summarize(latencies), 1)});

  const std::string idle_span = std::to_string(session.options.idle.count());
  report.heading("Idle cost");
  report.paragraph(
      "No page connected, nothing copied, over " + idle_span +
      " s each. CPU from the scheduler's run time of all threads (/proc/<pid>/task/*/schedstat), "
      "and from utime + stime (10 ms ticks) as a check; wake-ups are the voluntary and "
      "involuntary context switches of all threads.");
  report.table({"", "CPU % of a core", "CPU % (ticks)", "wake-ups per s", "threads"},
               {idle_row("empty clipboard", empty_idle),
                idle_row("10 MB text on the clipboard", large_idle)});
  report.paragraph("By thread, in the order start-up makes them:");
  report.table(
      {"", "empty: CPU %", "empty: wake-ups per s", "10 MB: CPU %", "10 MB: wake-ups per s"},
      thread_rows(empty_idle, large_idle));

  report.heading("Memory");
  report.paragraph(
      "VmRSS and VmHWM (the peak so far) from /proc/<pid>/status; private memory "
      "(Private_Clean + Private_Dirty from /proc/<pid>/smaps_rollup: the pages no other "
      "process shares) and anonymous memory (Anonymous: heaps, thread arenas and stacks, "
      "the program's data as opposed to mapped files), in MiB, in the order measured. Two "
      "runs of the program, so that neither's memory is in the other's figures.");
  report.paragraph("Pages, in the run that measures the latency above:");
  report.table({"", "resident MiB", "private MiB", "anonymous MiB", "peak resident MiB"},
               page_rows);
  report.paragraph(
      "A large clipboard text, in a program started afresh (no page has connected to it):");
  report.table({"", "resident MiB", "private MiB", "anonymous MiB", "peak resident MiB"},
               clipboard_rows);
  report.paragraph(
      "Where the resident memory is at the last row of each run: the mappings of "
      "/proc/<pid>/smaps holding " +
      std::to_string(large_mapping_kib) +
      " KiB or more, in address order (anonymous: a thread's malloc arena is a 64 MiB "
      "reservation, a thread's stack 8 MiB), then all the others together.");
  report.table({"", "mapping", "KiB mapped", "resident KiB", "private KiB"},
               mapping_rows({{"after the 1,000 pages left", &mappings_after_pages},
                             {"after a small text replaced the 10 MB", &mappings_after_text}}));
}

}  // namespace tallisk::bench
