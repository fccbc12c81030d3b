// A page's notification text made fit to show: valid UTF-8, no NUL, no control character
// but tab and line feed, no more code points than asked for; and the markup-escaped form
// holds no tag or entity the page wrote.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/display_text.hpp"
#include "text/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the length limit, so short limits and cuts are reached too.
  const std::size_t max_code_points = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string shown = tallisk::displayable_text(text, max_code_points);
  if (!tallisk::is_valid_utf8(shown)) std::abort();
  const std::u32string code_points = tallisk::code_points_from_utf8(shown);
  if (code_points.size() > max_code_points) std::abort();
  for (char32_t c : code_points) {
    if (c == U'\t' || c == U'\n') continue;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) std::abort();
    if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE) std::abort();
  }
  const std::string escaped = tallisk::escape_markup(shown);
  if (!tallisk::is_valid_utf8(escaped)) std::abort();
  if (escaped.find_first_of("<>") != std::string::npos) std::abort();
  for (std::size_t at = escaped.find('&'); at != std::string::npos;
       at = escaped.find('&', at + 1)) {
    const std::string_view entity = std::string_view(escaped).substr(at);
    if (!entity.starts_with("&amp;") && !entity.starts_with("&lt;") && !entity.starts_with("&gt;"))
      std::abort();
  }
  return 0;
}
