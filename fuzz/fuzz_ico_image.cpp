// The icon decoder: any file ends in pictures or an ico_error, never in another exception,
// and what comes out is what a tray can use, within the decoder's bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <span>
#include <utility>

#include "icon/ico_image.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<tallisk::argb_image> images;
  try {
    images = tallisk::decode_ico(std::span(data, size));
  } catch (const tallisk::ico_error&) {
    return 0;
  }
  if (images.empty()) std::abort();
  std::set<std::pair<int, int>> sizes;
  std::size_t pixels = 0;
  for (const auto& image : images) {
    if (image.width < 1 || image.height < 1 || image.width > tallisk::max_ico_side ||
        image.height > tallisk::max_ico_side)
      std::abort();
    if (image.pixels.size() != static_cast<std::size_t>(image.width) * image.height) std::abort();
    if (!sizes.emplace(image.width, image.height).second) std::abort();  // one of each size
    pixels += image.pixels.size();
  }
  if (pixels > tallisk::max_ico_total_pixels) std::abort();
  return 0;
}
