#include "icon/ico_image.hpp"

#include <png.h>

#include <algorithm>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace tallisk {
namespace {

constexpr auto max_png_side = static_cast<png_uint_32>(max_ico_side);

constexpr std::size_t directory_header_size = 6;
constexpr std::size_t directory_entry_size = 16;
constexpr std::size_t bitmap_info_header_size = 40;

using bytes_view = std::span<const std::uint8_t>;

// Every read goes through these, so that a size that lies ends in an ico_error, never
// outside the buffer.
std::uint32_t little_endian(bytes_view bytes, std::size_t at, std::size_t width) {
  if (at > bytes.size() || bytes.size() - at < width) throw ico_error("the data is truncated");
  std::uint32_t value = 0;
  for (std::size_t i = width; i-- > 0;) value = (value << 8) | bytes[at + i];
  return value;
}

std::uint16_t u16_at(bytes_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(little_endian(bytes, at, 2));
}

std::uint32_t u32_at(bytes_view bytes, std::size_t at) { return little_endian(bytes, at, 4); }

std::int32_t i32_at(bytes_view bytes, std::size_t at) {
  return static_cast<std::int32_t>(u32_at(bytes, at));
}

bool is_png(bytes_view data) {
  static constexpr std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return data.size() >= sizeof signature &&
         std::equal(std::begin(signature), std::end(signature), data.begin());
}

class png_reader {
 public:
  png_reader() { image_.version = PNG_IMAGE_VERSION; }
  ~png_reader() { png_image_free(&image_); }
  png_reader(const png_reader&) = delete;
  png_reader& operator=(const png_reader&) = delete;

  png_image& image() { return image_; }
  std::string failure() const {
    return std::string("the PNG picture is broken: ") + image_.message;
  }

 private:
  png_image image_{};
};

argb_image decode_png(bytes_view data) {
  png_reader reader;
  png_image& image = reader.image();
  if (!png_image_begin_read_from_memory(&image, data.data(), data.size()))
    throw ico_error(reader.failure());
  if (image.width == 0 || image.height == 0 || image.width > max_png_side ||
      image.height > max_png_side)
    throw ico_error("the PNG picture is " + std::to_string(image.width) + "x" +
                    std::to_string(image.height) + " pixels, larger than an icon can be");

  // libpng turns every PNG colour type into A, R, G, B bytes, alpha not premultiplied.
  image.format = PNG_FORMAT_ARGB;
  std::vector<std::uint8_t> bytes(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr))
    throw ico_error(reader.failure());

  argb_image result{static_cast<int>(image.width), static_cast<int>(image.height), {}};
  result.pixels.reserve(bytes.size() / 4);
  for (std::size_t i = 0; i + 3 < bytes.size(); i += 4)
    result.pixels.push_back(std::uint32_t{bytes[i]} << 24 | std::uint32_t{bytes[i + 1]} << 16 |
                            std::uint32_t{bytes[i + 2]} << 8 | std::uint32_t{bytes[i + 3]});
  return result;
}

// An icon bitmap is a BITMAPINFOHEADER, the colour image and then the one-bit AND mask, both
// stored bottom row first; the header's height counts both images.
argb_image decode_bitmap(bytes_view data) {
  const std::uint32_t header_size = u32_at(data, 0);
  const std::int32_t width = i32_at(data, 4);
  const std::int32_t double_height = i32_at(data, 8);
  const std::uint16_t bits_per_pixel = u16_at(data, 14);
  const std::uint32_t compression = u32_at(data, 16);

  if (header_size < bitmap_info_header_size || header_size > data.size())
    throw ico_error("the bitmap header size " + std::to_string(header_size) + " is wrong");
  if (bits_per_pixel != 32)
    throw ico_error(std::to_string(bits_per_pixel) +
                    "-bit bitmaps are not supported, only 32-bit ones");
  if (compression != 0) throw ico_error("compressed bitmaps are not supported");
  if (width < 1 || width > max_ico_side || double_height < 2 || double_height > 2 * max_ico_side ||
      double_height % 2 != 0)
    throw ico_error("the bitmap size " + std::to_string(width) + "x" +
                    std::to_string(double_height) + " is not that of an icon");

  const int height = double_height / 2;
  const std::size_t colour_row = static_cast<std::size_t>(width) * 4;
  const std::size_t mask_row = (static_cast<std::size_t>(width) + 31) / 32 * 4;
  const std::size_t colour_start = header_size;
  const std::size_t mask_start = colour_start + colour_row * static_cast<std::size_t>(height);
  const std::size_t end = mask_start + mask_row * static_cast<std::size_t>(height);
  if (end > data.size()) throw ico_error("the bitmap is larger than its entry");

  argb_image result{width, height,
                    std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
  bool has_alpha = false;
  for (int stored_row = 0; stored_row < height; ++stored_row) {
    const std::size_t y = static_cast<std::size_t>(height - 1 - stored_row);
    const std::uint8_t* colour = data.data() + colour_start + colour_row * stored_row;
    for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
      const std::uint8_t* bgra = colour + 4 * x;
      has_alpha |= bgra[3] != 0;
      result.pixels[y * width + x] = std::uint32_t{bgra[3]} << 24 | std::uint32_t{bgra[2]} << 16 |
                                     std::uint32_t{bgra[1]} << 8 | std::uint32_t{bgra[0]};
    }
  }
  // Older 32-bit icons leave alpha at zero and draw their shape with the mask alone.
  if (!has_alpha) {
    for (int stored_row = 0; stored_row < height; ++stored_row) {
      const std::size_t y = static_cast<std::size_t>(height - 1 - stored_row);
      const std::uint8_t* mask = data.data() + mask_start + mask_row * stored_row;
      for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
        const bool transparent = (mask[x / 8] >> (7 - x % 8)) & 1;
        std::uint32_t& pixel = result.pixels[y * width + x];
        pixel = transparent ? 0 : pixel | 0xFF000000u;
      }
    }
  }
  return result;
}

bytes_view entry_data(bytes_view file, std::size_t entry_at) {
  const std::uint32_t size = u32_at(file, entry_at + 8);
  const std::uint32_t offset = u32_at(file, entry_at + 12);
  if (offset > file.size() || file.size() - offset < size)
    throw ico_error("the picture lies outside the file");
  return file.subspan(offset, size);
}

using picture_size = std::pair<std::uint32_t, std::uint32_t>;

// The size a picture claims, read from its header without decoding it, so that a picture
// of a size already kept costs nothing. A header too short to say is left to the decoder,
// which refuses it.
std::optional<picture_size> claimed_size(bytes_view data) {
  if (is_png(data)) {
    // The signature is followed by the IHDR chunk: length, "IHDR", width, height.
    static constexpr std::uint8_t ihdr[] = {'I', 'H', 'D', 'R'};
    if (data.size() < 24 || !std::equal(std::begin(ihdr), std::end(ihdr), data.begin() + 12))
      return std::nullopt;
    auto big_endian = [&](std::size_t at) {
      return std::uint32_t{data[at]} << 24 | std::uint32_t{data[at + 1]} << 16 |
             std::uint32_t{data[at + 2]} << 8 | std::uint32_t{data[at + 3]};
    };
    return picture_size{big_endian(16), big_endian(20)};
  }
  if (data.size() < 12) return std::nullopt;
  return picture_size{u32_at(data, 4), u32_at(data, 8) / 2};
}

std::vector<argb_image> decode_pictures(bytes_view bytes) {
  if (bytes.size() < directory_header_size || u16_at(bytes, 0) != 0 || u16_at(bytes, 2) != 1)
    throw ico_error("not an icon file");
  const std::uint16_t count = u16_at(bytes, 4);
  if (count == 0) throw ico_error("the icon file holds no picture");
  if (bytes.size() < directory_header_size + count * directory_entry_size)
    throw ico_error("the icon directory is truncated");

  std::vector<argb_image> images;
  std::set<picture_size> sizes_kept;
  std::size_t pixels_kept = 0;
  std::string first_failure;
  auto note = [&](std::size_t entry, const std::string& why) {
    if (first_failure.empty()) first_failure = "picture " + std::to_string(entry + 1) + ": " + why;
  };
  // Entries past the first few are never looked at: no real icon has that many sizes.
  const std::size_t examined = std::min<std::size_t>(count, max_ico_entries_examined);
  for (std::size_t i = 0; i < examined; ++i) {
    try {
      const bytes_view data = entry_data(bytes, directory_header_size + i * directory_entry_size);
      // A size beyond an icon's is left to the decoder, which refuses it from the header.
      constexpr auto side = static_cast<std::uint32_t>(max_ico_side);
      if (const auto size = claimed_size(data);
          size && size->first <= side && size->second <= side) {
        if (sizes_kept.contains(*size)) continue;
        if (pixels_kept + std::size_t{size->first} * size->second > max_ico_total_pixels) {
          note(i, "the icon holds more pictures than a tray can use");
          continue;
        }
      }
      argb_image image = is_png(data) ? decode_png(data) : decode_bitmap(data);
      const picture_size size{static_cast<std::uint32_t>(image.width),
                              static_cast<std::uint32_t>(image.height)};
      // A header that claimed another size than the picture has is held to the bounds too.
      if (sizes_kept.contains(size) || pixels_kept + image.pixels.size() > max_ico_total_pixels)
        continue;
      sizes_kept.insert(size);
      pixels_kept += image.pixels.size();
      images.push_back(std::move(image));
    } catch (const ico_error& e) {
      note(i, e.what());
    }
  }
  if (images.empty()) throw ico_error(first_failure);
  return images;
}

}  // namespace

std::vector<argb_image> decode_ico(bytes_view bytes) {
  try {
    return decode_pictures(bytes);
  } catch (const std::bad_alloc&) {
    // The bounds above keep a file from asking for much, but memory may be short anyway.
    throw ico_error("there is not enough memory to decode the icon");
  }
}

}  // namespace tallisk
