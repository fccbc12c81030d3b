#pragma once

#include <cstddef>
#include <cstdint>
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

// What a tray draws from an icon file: pictures up to 256 pixels a side (the largest
// Windows icon), one of each size. What a hostile file may make the decoder do is bounded
// by the entries it looks at and the pixels it keeps, whatever the file claims.
inline constexpr int max_ico_side = 256;
inline constexpr std::size_t max_ico_entries_examined = 64;
inline constexpr std::size_t max_ico_total_pixels = 4 * 256 * 256;
// An icon file larger than this is refused unread.
inline constexpr std::size_t max_ico_file_bytes = 8 * 1024 * 1024;

// The pictures of a Windows icon (ICO) file: of the first max_ico_entries_examined
// entries, the first that decodes of each size, for entries that are 32-bit uncompressed
// bitmaps or PNGs no larger than max_ico_side, while the pixels kept stay within
// max_ico_total_pixels. Entries of other kinds are passed over; a file with none left, one
// whose sizes do not fit its bytes, or one that needs more memory than there is, is refused
// with an ico_error.
std::vector<argb_image> decode_ico(std::span<const std::uint8_t> bytes);

}  // namespace tallisk
