#include "platform/process/win/message_box_text_win.hpp"

#include <vector>

namespace tallisk::win {
namespace {

std::string_view without_indent(std::string_view line) {
  const auto first = line.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view() : line.substr(first);
}

bool is_indented(std::string_view line) { return !line.empty() && line.front() == ' '; }

// Whether `line` goes on the line before it rather than starting a line of its own.
bool continues(std::string_view previous, std::string_view line) {
  if (previous.empty() || line.empty()) return false;
  if (!is_indented(line)) return !is_indented(previous);
  return without_indent(line).front() != '-';
}

}  // namespace

std::string message_box_text(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < text.size();) {
    const auto end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    start = end == std::string_view::npos ? text.size() : end + 1;
  }
  std::string shown;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0 && continues(lines[i - 1], lines[i])) {
      shown += ' ';
      shown += without_indent(lines[i]);
    } else {
      if (i > 0) shown += '\n';
      shown += lines[i];
    }
  }
  return shown;
}

}  // namespace tallisk::win
