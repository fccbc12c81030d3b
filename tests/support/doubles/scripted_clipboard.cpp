#include "support/doubles/scripted_clipboard.hpp"

#include <deque>
#include <stdexcept>

#include "platform/clipboard/clipboard.hpp"
#include "text/utf8.hpp"

namespace tallisk {
namespace {

std::deque<test::clipboard_read> scripted_reads;

}  // namespace

void test::script_clipboard(std::vector<clipboard_read> reads) {
  scripted_reads.assign(reads.begin(), reads.end());
}

shared_clipboard_text read_clipboard_text() {
  if (scripted_reads.empty()) throw std::runtime_error("no more scripted reads");
  auto read = std::move(scripted_reads.front());
  scripted_reads.pop_front();
  if (!read) throw std::runtime_error("the clipboard is held by another program");
  // A new object for every read, as from a clipboard that cannot tell it is unchanged.
  return std::make_shared<const std::string>(utf8_from_code_points(*read));
}

}  // namespace tallisk
