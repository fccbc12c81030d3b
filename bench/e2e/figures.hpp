#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tallisk::bench {

// A set of measurements reduced to the figures the results report.
struct summary {
  std::size_t count = 0;
  double min = 0;
  double median = 0;
  double p99 = 0;  // nearest rank: with fewer than 100 values this is the maximum
  double max = 0;
};

summary summarize(std::vector<double> values);

// `value` with `decimals` digits after the point.
std::string fixed(double value, int decimals);

// The harness's results as Markdown, written as they are measured, so that a run that
// fails part-way still leaves what it measured.
class figures_report {
 public:
  explicit figures_report(const std::filesystem::path& file);

  void heading(const std::string& title);
  void paragraph(const std::string& text);
  void table(const std::vector<std::string>& header,
             const std::vector<std::vector<std::string>>& rows);
  // One table row of a summary, in the given unit, after `label`.
  static std::vector<std::string> summary_row(const std::string& label, const summary& s,
                                              int decimals);

 private:
  std::ofstream out_;
};

}  // namespace tallisk::bench
