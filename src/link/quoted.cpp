#include "link/quoted.hpp"

namespace tallisk {

std::string quoted(std::string_view text) {
  constexpr std::size_t shown = 60;
  std::string result = "'";
  for (char c : text.substr(0, shown))
    result += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  if (text.size() > shown) result += "...";
  return result + "'";
}

}  // namespace tallisk
