#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <vector>

namespace tallisk {

// One picture of an icon: rows top to bottom, each pixel 0xAARRGGBB, colours not
// premultiplied by alpha.
struct argb_image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

// Why an icon file cannot be shown, in words for a person.
class ico_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The pictures of a Windows icon (ICO) file, one for each entry that is a 32-bit
// uncompressed bitmap or a PNG. Entries of other kinds are passed over; a file with none
// left, or one whose sizes do not fit its bytes, is refused with an ico_error.
std::vector<argb_image> decode_ico(std::span<const std::uint8_t> bytes);

// Reads and decodes an icon file; an unreadable or oversized file is an ico_error too.
std::vector<argb_image> read_ico_file(const std::filesystem::path& file);

}  // namespace tallisk
