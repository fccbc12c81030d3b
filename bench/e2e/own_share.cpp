// The program's own share of a copy's journey, without its two 0.1 s sleeps, from an strace
// of the calls that bound it:
//   clipboard thread: its sleep ends (clock_nanosleep) -> the X reply that carries the text
//     arrives (recvmsg) -> trimming, the part-code test, building the text, queueing -> its
//     next sleep begins;
//   server thread: its sleep ends (the epoll_wait that waited for the timer returns) -> the
//     WebSocket frame holding the text is written (sendmsg).
// strace stops the program at every traced call, so these are upper bounds.

#include <algorithm>
#include <thread>
#include <vector>

#include "measurements.hpp"
#include "page_fleet.hpp"
#include "syscall_trace.hpp"

namespace tallisk::bench {

namespace {

using namespace std::chrono_literals;

struct copy_journey {
  double read_ms = 0;        // poll start to the X reply with the text: X round trips
  double after_read_ms = 0;  // the reply to the next sleep: the watcher's own work
  double server_ms = 0;      // the loop's wake-up to the frame written
};

bool holds(const syscall_event& event, const std::string& text) {
  return event.text.find(text) != std::string::npos;
}

std::optional<copy_journey> find_journey(const std::vector<syscall_event>& trace,
                                         const std::string& part) {
  auto is = [](const syscall_event& e, const char* name) { return e.name == name; };
  const auto reply = std::find_if(trace.begin(), trace.end(), [&](const syscall_event& e) {
    return is(e, "recvmsg") && holds(e, part);
  });
  const auto frame = std::find_if(trace.begin(), trace.end(), [&](const syscall_event& e) {
    return is(e, "sendmsg") && holds(e, "check_and_insert") && holds(e, part);
  });
  if (reply == trace.end() || frame == trace.end()) return std::nullopt;
  const int watcher = reply->thread;
  const int server = frame->thread;

  // The watcher's sleep before the reply, and the one after it.
  std::optional<double> poll_start, poll_end;
  for (auto e = std::make_reverse_iterator(reply); e != trace.rend(); ++e)
    if (e->thread == watcher && is(*e, "clock_nanosleep") && e->end <= reply->start) {
      poll_start = e->end;
      break;
    }
  for (auto e = reply; e != trace.end(); ++e)
    if (e->thread == watcher && is(*e, "clock_nanosleep") && e->start >= reply->end) {
      poll_end = e->start;
      break;
    }
  // The server's last wait that slept (a short one only polls) before the frame.
  std::optional<double> wake_up;
  for (auto e = std::make_reverse_iterator(frame); e != trace.rend(); ++e)
    if (e->thread == server && is(*e, "epoll_wait") && e->end - e->start >= 0.005 &&
        e->end <= frame->start) {
      wake_up = e->end;
      break;
    }
  if (!poll_start || !poll_end || !wake_up) return std::nullopt;
  return copy_journey{1000 * (reply->end - *poll_start), 1000 * (*poll_end - reply->end),
                      1000 * (frame->end - *wake_up)};
}

}  // namespace

void measure_own_share(bench_session& session) {
  const auto trace_file = session.options.out / "own_share.strace";
  session.program.start(strace_prefix(
      trace_file, "clock_nanosleep,recvmsg,sendmsg,writev,poll,epoll_wait,timerfd_settime"));
  session.program.wait_until_listening(20s);
  std::this_thread::sleep_for(1s);

  std::vector<std::string> parts;
  {
    page_fleet pages(link_endpoint(), std::string(page_origin));
    pages.connect(1, 10s);
    for (int i = 0; i < session.options.share_copies; ++i) {
      parts.push_back("OWN-" + std::to_string(10000 + i));
      session.copier.copy(parts.back());
      pages.wait_for(check_and_insert_text(parts.back()), 5s);
      session.pause_out_of_step();
    }
  }
  session.program.stop();

  const std::vector<syscall_event> trace = read_syscall_trace(trace_file);
  std::vector<double> read, after_read, server, own, own_with_read;
  for (const auto& part : parts) {
    const auto journey = find_journey(trace, part);
    if (!journey) continue;
    read.push_back(journey->read_ms);
    after_read.push_back(journey->after_read_ms);
    server.push_back(journey->server_ms);
    own.push_back(journey->after_read_ms + journey->server_ms);
    own_with_read.push_back(journey->read_ms + journey->after_read_ms + journey->server_ms);
  }

  session.report.heading("The program's own share");
  session.report.paragraph(
      "The time a copy spends in the program itself, leaving out the two 0.1 s sleeps, from "
      "an strace (-f --seccomp-bpf -ttt -T) of " +
      std::to_string(parts.size()) + " copies with one page. Found for " +
      std::to_string(own.size()) +
      " of them. strace stops the program at each traced call (about 10 to 50 us each), so "
      "these are upper bounds; the instruction counts below are the repeatable figure.");
  session.report.table(
      {"", "copies", "min ms", "median ms", "p99 ms", "max ms"},
      {figures_report::summary_row("clipboard read: sleep end to the X reply with the text",
                                   summarize(read), 3),
       figures_report::summary_row("watcher: X reply to queued (trim, test, build, put)",
                                   summarize(after_read), 3),
       figures_report::summary_row("server: loop wake-up to the frame sent", summarize(server), 3),
       figures_report::summary_row("own share: reply to queued + wake-up to sent", summarize(own),
                                   3),
       figures_report::summary_row("own share with the clipboard read", summarize(own_with_read),
                                   3)});
}

}  // namespace tallisk::bench
