#include "figures.hpp"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>
#include <stdexcept>

namespace tallisk::bench {

summary summarize(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  auto rank = [&](double fraction) {
    // Nearest rank: the smallest value with at least `fraction` of them at or below it.
    auto index = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(index, 1, values.size()) - 1];
  };
  return {values.size(), values.front(), rank(0.5), rank(0.99), values.back()};
}

std::string fixed(double value, int decimals) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(decimals) << value;
  return text.str();
}

figures_report::figures_report(const std::filesystem::path& file) : out_(file) {
  if (!out_) throw std::runtime_error("cannot write " + file.string());
}

void figures_report::heading(const std::string& title) {
  out_ << "### " << title << "\n\n" << std::flush;
}

void figures_report::paragraph(const std::string& text) { out_ << text << "\n\n" << std::flush; }

void figures_report::table(const std::vector<std::string>& header,
                           const std::vector<std::vector<std::string>>& rows) {
  auto line = [&](const std::vector<std::string>& cells) {
    out_ << "|";
    for (const auto& cell : cells) out_ << " " << cell << " |";
    out_ << "\n";
  };
  line(header);
  out_ << "|";
  for (std::size_t i = 0; i < header.size(); ++i) out_ << (i == 0 ? "---|" : "--:|");
  out_ << "\n";
  for (const auto& row : rows) line(row);
  out_ << "\n" << std::flush;
}

std::vector<std::string> figures_report::summary_row(const std::string& label, const summary& s,
                                                     int decimals) {
  return {label,
          std::to_string(s.count),
          fixed(s.min, decimals),
          fixed(s.median, decimals),
          fixed(s.p99, decimals),
          fixed(s.max, decimals)};
}

}  // namespace tallisk::bench
