#pragma once

#include <string>
#include <string_view>

namespace tallisk {

// UTF-8 to code points. A byte that does not start a well-formed sequence becomes U+FFFD,
// so the result never hides where the input was broken.
std::u32string code_points_from_utf8(std::string_view utf8);

// Code points to UTF-8. Surrogate code points, which UTF-8 cannot carry, become U+FFFD.
std::string utf8_from_code_points(std::u32string_view code_points);

}  // namespace tallisk
