// Instructions counted by callgrind: unlike wall time, the same from run to run, so a change
// that makes the program do more work shows even when the machine is noisy. The program runs
// under valgrind and callgrind_control dumps its counts at the moments that bound each figure.

#include <fstream>
#include <thread>

#include "measurements.hpp"
#include "page_fleet.hpp"
#include "support/helpers/child_process.hpp"

namespace tallisk::bench {

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using seconds = std::chrono::duration<double>;

// callgrind writes the Nth dump requested to "<out file>.N", with its total on a
// "summary:" (or, in older versions, "totals:") line.
class callgrind_dumps {
 public:
  callgrind_dumps(fs::path out_file, pid_t pid) : out_file_(std::move(out_file)), pid_(pid) {}

  // Instructions since the last dump (or the start).
  double dump() {
    const fs::path file = out_file_.string() + "." + std::to_string(++dumps_);
    tallisk::test::child_options options;
    options.stdout_file = out_file_.string() + ".control.log";
    options.stderr_file = options.stdout_file;
    tallisk::test::child_process control({"callgrind_control", "-d", std::to_string(pid_)},
                                         options);
    if (control.wait_for_exit(60s) != 0)
      throw std::runtime_error("callgrind_control could not dump the counts");
    for (int i = 0; i < 600 && !has_total(file); ++i) std::this_thread::sleep_for(100ms);
    return total(file);
  }

 private:
  static std::optional<double> read_total(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
      if (line.starts_with("summary:") || line.starts_with("totals:"))
        return std::stod(line.substr(line.find(':') + 1));
    return std::nullopt;
  }
  static bool has_total(const fs::path& file) { return read_total(file).has_value(); }
  static double total(const fs::path& file) {
    if (auto value = read_total(file)) return *value;
    throw std::runtime_error("callgrind wrote no total to " + file.string());
  }

  fs::path out_file_;
  pid_t pid_;
  int dumps_ = 0;
};

std::string millions(double instructions) { return fixed(instructions / 1e6, 3); }
std::string thousands(double instructions) { return fixed(instructions / 1e3, 1); }

}  // namespace

void count_instructions(bench_session& session) {
  const fs::path out_file = session.options.out / "callgrind.out";
  session.program.start(
      {"valgrind", "--tool=callgrind", "--callgrind-out-file=" + out_file.string()});
  session.program.wait_until_listening(120s);
  callgrind_dumps counts(out_file, session.program.pid());
  const double start_up = counts.dump();

  double idle_per_second = 0;
  double per_copy = 0;
  const int copies = session.options.counted_copies;
  {
    page_fleet pages(link_endpoint(), std::string(page_origin));
    pages.connect(1, 60s);
    std::this_thread::sleep_for(1s);
    counts.dump();

    // The idle rate in the same state as the copies, to take away from them.
    constexpr auto idle_span = 10s;
    auto started = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(idle_span);
    const double idle = counts.dump();
    idle_per_second = idle / seconds(std::chrono::steady_clock::now() - started).count();

    started = std::chrono::steady_clock::now();
    for (int i = 0; i < copies; ++i) {
      const std::string part = "CNT-" + std::to_string(10000 + i);
      session.copier.copy(part);
      pages.wait_for(check_and_insert_text(part), 30s);
      session.pause_out_of_step();
    }
    const double with_copies = counts.dump();
    const double span = seconds(std::chrono::steady_clock::now() - started).count();
    per_copy = (with_copies - idle_per_second * span) / copies;
  }
  session.program.stop();

  session.report.heading("Instruction counts (callgrind)");
  session.report.paragraph(
      "Instructions executed by the program itself (all threads, libraries included), counted "
      "by valgrind --tool=callgrind; perf's instruction counter is not available on this "
      "machine. A copy's count is what " +
      std::to_string(copies) +
      " copies with one page added over the idle rate measured just before them: the X "
      "transfer, trimming, the test, the text, the queue and the WebSocket send. The idle "
      "work taken away is large beside it, so this figure is the least exact of the three.");
  session.report.table({"", "instructions"},
                       {{"start-up: exec to listening", millions(start_up) + " M"},
                        {"idle, one page: per second (ten polls, ten loop cycles)",
                         thousands(idle_per_second) + " k"},
                        {"one copied part code, over the idle work", thousands(per_copy) + " k"}});
}

}  // namespace tallisk::bench
