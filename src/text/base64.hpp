#pragma once

#include <string>
#include <string_view>

namespace tallisk {

// Decodes Base64 text (RFC 4648 alphabet, padded, no line breaks).
// Throws std::invalid_argument on anything else.
std::string decode_base64(std::string_view text);

}  // namespace tallisk
