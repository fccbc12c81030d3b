// The end-to-end benchmark: runs the built program in a private X display and D-Bus session,
// as pages and a user copying would meet it, and writes what it measured as Markdown.
//
//   tallisk_e2e_bench --program build/bench/src/tallisk --out DIR [--quick]
//
// DIR receives figures.md, latency_ms.txt (one copy-to-page latency a line) and the traces
// the figures come from. tools/bench runs it and builds bench/RESULTS.md from them.

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>

#include "measurements.hpp"
#include "support/helpers/child_process.hpp"
#include "support/peers/virtual_display.hpp"

namespace {

namespace fs = std::filesystem;
using tallisk::bench::harness_options;

[[noreturn]] void usage(const std::string& problem) {
  std::cerr << "tallisk_e2e_bench: " << problem << "\n"
            << "usage: tallisk_e2e_bench --program <built tallisk> --out <folder> [--quick] "
               "[--no-instructions]\n";
  std::exit(2);
}

harness_options parse(int argc, char** argv) {
  harness_options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&] {
      if (i + 1 >= argc) usage(arg + " needs a value");
      return std::string(argv[++i]);
    };
    if (arg == "--program") {
      options.program = fs::absolute(value());
    } else if (arg == "--out") {
      options.out = fs::absolute(value());
    } else if (arg == "--quick") {
      // A short run to try the harness out; its figures are not the published ones.
      options.startups = 3;
      options.copies = 20;
      options.idle = std::chrono::seconds(5);
      options.fanout_copies = 3;
      options.share_copies = 5;
      options.counted_copies = 5;
    } else if (arg == "--no-instructions") {
      options.count_instructions = false;
    } else {
      usage("unknown argument " + arg);
    }
  }
  if (options.program.empty() || options.out.empty()) usage("--program and --out are needed");
  if (!fs::is_regular_file(options.program)) usage(options.program.string() + " is not a file");
  return options;
}

// 1,000 pages take 1,000 descriptors here as well as in the program (which inherits the
// limit, as it would from a desktop session that raised it).
void allow_descriptors(rlim_t wanted) {
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  if (limit.rlim_cur >= wanted) return;
  if (limit.rlim_max < wanted)
    throw std::runtime_error("the descriptor limit (ulimit -Hn " + std::to_string(limit.rlim_max) +
                             ") is below the " + std::to_string(wanted) + " the pages need");
  limit.rlim_cur = wanted;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

void require_programs() {
  for (const char* program : {"Xvfb", "dbus-daemon", "xclip", "strace"})
    if (!tallisk::test::find_program(program))
      throw std::runtime_error(std::string(program) + " is not installed (tools/install-deps)");
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tallisk::bench;
  const harness_options options = parse(argc, argv);
  try {
    require_programs();
    allow_descriptors(4096);
    fs::create_directories(options.out);

    tallisk::test::virtual_display display;
    tallisk::test::private_bus bus;
    program_under_test program(options.program,
                               {display.environment_entry(), bus.environment_entry()});
    clipboard_copier copier(display.name());
    figures_report report(options.out / "figures.md");
    bench_session session{options, program, copier, report};

    std::cout << "start-up..." << std::endl;
    measure_start_up(session);
    std::cout << "idle cost, memory and copy-to-page latency..." << std::endl;
    measure_idle_memory_and_latency(session);
    std::cout << "fan-out..." << std::endl;
    measure_fan_out(session);
    std::cout << "the program's own share..." << std::endl;
    measure_own_share(session);
    if (options.count_instructions) {
      std::cout << "instruction counts (callgrind)..." << std::endl;
      count_instructions(session);
    }
    std::cout << "figures written to " << (options.out / "figures.md").string() << std::endl;
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "tallisk_e2e_bench: " << error.what() << std::endl;
    return 1;
  }
}
