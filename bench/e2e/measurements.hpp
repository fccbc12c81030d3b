#pragma once

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "clipboard_copier.hpp"
#include "figures.hpp"
#include "program_under_test.hpp"

namespace tallisk::bench {

struct harness_options {
  std::filesystem::path program;
  std::filesystem::path out;
  int startups = 10;
  int copies = 200;
  std::chrono::seconds idle{60};
  int fanout_copies = 10;
  int share_copies = 50;
  int counted_copies = 20;
  bool count_instructions = true;
};

// What every measurement works with: the program (one running copy at most), the clipboard,
// the report, and a seeded random source so two runs make the same pauses.
struct bench_session {
  const harness_options& options;
  program_under_test& program;
  clipboard_copier& copier;
  figures_report& report;
  std::mt19937 random{20240607};

  // A pause of 0 to 200 ms after a copy has arrived, so that the next copy falls anywhere
  // in the watcher's and the broadcast loop's 0.1 s cycles instead of in step with them.
  void pause_out_of_step();
};

// The exact text a page receives for an ASCII part code.
std::string check_and_insert_text(const std::string& part);

// Each measurement starts the program it needs and stops it before it returns.
void measure_start_up(bench_session& session);
void measure_idle_memory_and_latency(bench_session& session);
void measure_fan_out(bench_session& session);
void measure_own_share(bench_session& session);
void count_instructions(bench_session& session);

}  // namespace tallisk::bench
