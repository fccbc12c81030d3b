#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tallisk::test {

inline void put_le(std::vector<std::uint8_t>& out, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// An icon image as Windows writes one: BITMAPINFOHEADER, BGRA rows bottom first, then the AND
// mask (bit set = transparent), bottom row first, rows padded to four bytes.
// `argb` and `transparent` are given top row first, as a person reads the picture.
inline std::vector<std::uint8_t> bitmap_entry(int width, int height,
                                              const std::vector<std::uint32_t>& argb,
                                              const std::vector<bool>& transparent = {},
                                              int bits_per_pixel = 32) {
  std::vector<std::uint8_t> out;
  const int mask_row = (width + 31) / 32 * 4;
  put_le(out, 40, 4);
  put_le(out, static_cast<std::uint32_t>(width), 4);
  put_le(out, static_cast<std::uint32_t>(2 * height), 4);
  put_le(out, 1, 2);
  put_le(out, static_cast<std::uint32_t>(bits_per_pixel), 2);
  put_le(out, 0, 4);
  put_le(out, static_cast<std::uint32_t>(width * height * 4), 4);
  put_le(out, 2835, 4);
  put_le(out, 2835, 4);
  put_le(out, 0, 4);
  put_le(out, 0, 4);
  for (int row = height - 1; row >= 0; --row)
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = argb[static_cast<std::size_t>(row * width + x)];
      out.insert(out.end(),
                 {static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 8),
                  static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 24)});
    }
  for (int row = height - 1; row >= 0; --row) {
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(mask_row), 0);
    for (int x = 0; x < width; ++x)
      if (!transparent.empty() && transparent[static_cast<std::size_t>(row * width + x)])
        bits[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    out.insert(out.end(), bits.begin(), bits.end());
  }
  return out;
}

// An icon file whose directory lists the entries in order, each stored right after the
// directory. The directory's size bytes say 0 (256), as they may; decoders read the entry.
inline std::vector<std::uint8_t> ico_file(const std::vector<std::vector<std::uint8_t>>& entries) {
  std::vector<std::uint8_t> out;
  put_le(out, 0, 2);
  put_le(out, 1, 2);
  put_le(out, static_cast<std::uint32_t>(entries.size()), 2);
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * entries.size());
  for (const auto& entry : entries) {
    out.insert(out.end(), {0, 0, 0, 0});
    put_le(out, 1, 2);
    put_le(out, 32, 2);
    put_le(out, static_cast<std::uint32_t>(entry.size()), 4);
    put_le(out, offset, 4);
    offset += static_cast<std::uint32_t>(entry.size());
  }
  for (const auto& entry : entries) out.insert(out.end(), entry.begin(), entry.end());
  return out;
}

// An icon file whose `count` directory entries all point at the one picture stored after
// the directory: a few bytes per entry that claim as many pictures as a file can list.
inline std::vector<std::uint8_t> ico_file_repeating(const std::vector<std::uint8_t>& picture,
                                                    std::size_t count) {
  std::vector<std::uint8_t> out;
  put_le(out, 0, 2);
  put_le(out, 1, 2);
  put_le(out, static_cast<std::uint32_t>(count), 2);
  const auto offset = static_cast<std::uint32_t>(6 + 16 * count);
  for (std::size_t i = 0; i < count; ++i) {
    out.insert(out.end(), {0, 0, 0, 0});
    put_le(out, 1, 2);
    put_le(out, 32, 2);
    put_le(out, static_cast<std::uint32_t>(picture.size()), 4);
    put_le(out, offset, 4);
  }
  out.insert(out.end(), picture.begin(), picture.end());
  return out;
}

// A 16x16 picture with something in every byte: the pixel at (x, y) is
// 0xAARRGGBB = (0x80 + y) << 24 | x << 16 | y << 8 | (x * 16 + y).
inline std::vector<std::uint32_t> sample_pixels_16() {
  std::vector<std::uint32_t> pixels;
  for (std::uint32_t y = 0; y < 16; ++y)
    for (std::uint32_t x = 0; x < 16; ++x)
      pixels.push_back((0x80 + y) << 24 | x << 16 | y << 8 | (x * 16 + y));
  return pixels;
}

}  // namespace tallisk::test
