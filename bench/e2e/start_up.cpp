#include <chrono>
#include <vector>

#include "measurements.hpp"

namespace tallisk::bench {

using namespace std::chrono_literals;
using milliseconds = std::chrono::duration<double, std::milli>;

void measure_start_up(bench_session& session) {
  std::vector<double> times;
  for (int i = 0; i < session.options.startups; ++i) {
    session.program.start();
    times.push_back(milliseconds(session.program.wait_until_listening(10s)).count());
    session.program.stop();
  }
  session.report.heading("Start-up");
  session.report.paragraph(
      "From starting the program (fork and exec) until 127.0.0.1:8765 accepts a connection, "
      "probed every 0.2 ms. The first start also writes the icon file beside the program.");
  session.report.table({"", "starts", "min ms", "median ms", "p99 ms", "max ms"},
                       {figures_report::summary_row("exec to listening", summarize(times), 1)});
}

}  // namespace tallisk::bench
