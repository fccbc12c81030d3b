#include "icon/ico_image.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>

#include <fstream>

#include "support/helpers/ico_fixture.hpp"
#include "support/helpers/temp_dir.hpp"

namespace tallisk {
namespace {

using test::bitmap_entry;
using test::ico_file;
using test::put_le;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

using bytes = std::vector<std::uint8_t>;

bytes png_picture(png_uint_32 width, png_uint_32 height, const std::vector<std::uint8_t>& rgba) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  EXPECT_TRUE(png_image_write_get_memory_size(image, size, 0, rgba.data(), 0, nullptr));
  bytes out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr));
  out.resize(size);
  return out;
}

std::string failure_of(const bytes& file) {
  try {
    decode_ico(file);
  } catch (const ico_error& e) {
    return e.what();
  }
  return "decoded";
}

TEST(ico_image, bitmap_pixels_come_out_top_row_first_as_argb) {
  // Three wide, so that the mask rows need padding and rows cannot be mistaken for columns.
  const std::vector<std::uint32_t> argb = {0xFF102030, 0x80405060, 0x00000000,
                                           0x01FFFFFF, 0xFE0000FF, 0x7F00FF00};
  const auto images = decode_ico(ico_file({bitmap_entry(3, 2, argb)}));
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].width, 3);
  EXPECT_EQ(images[0].height, 2);
  EXPECT_EQ(images[0].pixels, argb);
}

TEST(ico_image, bitmap_without_alpha_takes_its_shape_from_the_mask) {
  const std::vector<std::uint32_t> rgb = {0x00112233, 0x00445566, 0x00778899, 0x00AABBCC};
  const auto images = decode_ico(ico_file({bitmap_entry(2, 2, rgb, {true, false, false, true})}));
  ASSERT_EQ(images.size(), 1u);
  EXPECT_THAT(images[0].pixels, ElementsAre(0x00000000, 0xFF445566, 0xFF778899, 0x00000000));
}

TEST(ico_image, png_entry_is_decoded) {
  const bytes png = png_picture(2, 1, {0x10, 0x20, 0x30, 0xFF, 0xAA, 0xBB, 0xCC, 0x40});
  const auto images = decode_ico(ico_file({png}));
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].width, 2);
  EXPECT_EQ(images[0].height, 1);
  EXPECT_THAT(images[0].pixels, ElementsAre(0xFF102030, 0x40AABBCC));
}

TEST(ico_image, unsupported_entries_are_passed_over_when_another_decodes) {
  const bytes eight_bit = bitmap_entry(1, 1, {0xFF000000}, {}, 8);
  const auto images = decode_ico(ico_file({eight_bit, bitmap_entry(1, 1, {0xFF0000FF})}));
  ASSERT_EQ(images.size(), 1u);
  EXPECT_THAT(images[0].pixels, ElementsAre(0xFF0000FF));
}

// Sizes and offsets a broken or hostile file may claim; each must end in a readable
// refusal, and none may read outside the bytes (the sanitizers watch that).
TEST(ico_image, refuses_files_that_are_broken_or_lie) {
  const bytes good = ico_file({bitmap_entry(2, 2, {1, 2, 3, 4})});
  auto patched = [&](std::size_t at, std::uint32_t value, int width) {
    bytes b = good;
    bytes le;
    put_le(le, value, width);
    std::copy(le.begin(), le.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    return b;
  };
  constexpr std::size_t entry = 6, bitmap = 22;
  bytes huge_png = ico_file({png_picture(1025, 1, bytes(1025 * 4, 0x7F))});
  bytes cut_png = png_picture(4, 4, bytes(64, 0x33));
  cut_png.resize(cut_png.size() - 20);

  const struct {
    const char* name;
    bytes file;
    const char* reason;
  } cases[] = {
      {"empty", {}, "not an icon file"},
      {"a cursor", patched(2, 2, 2), "not an icon file"},
      {"no pictures", patched(4, 0, 2), "holds no picture"},
      {"directory cut short", patched(4, 0xFFFF, 2), "directory is truncated"},
      {"offset past the end", patched(entry + 12, 100000, 4), "outside the file"},
      {"size past the end", patched(entry + 8, 100000, 4), "outside the file"},
      {"offset and size overflow", patched(entry + 12, 0xFFFFFFFF, 4), "outside the file"},
      {"header size too large", patched(bitmap, 0x7FFFFFFF, 4), "header size"},
      {"header size too small", patched(bitmap, 12, 4), "header size"},
      {"8-bit colour", patched(bitmap + 14, 8, 2), "8-bit"},
      {"compressed", patched(bitmap + 16, 3, 4), "compressed"},
      {"zero width", patched(bitmap + 4, 0, 4), "not that of an icon"},
      {"huge width", patched(bitmap + 4, 100000, 4), "not that of an icon"},
      {"negative width", patched(bitmap + 4, 0xFFFFFFFF, 4), "not that of an icon"},
      {"huge height", patched(bitmap + 8, 0x40000000, 4), "not that of an icon"},
      {"odd height", patched(bitmap + 8, 3, 4), "not that of an icon"},
      {"top-down height", patched(bitmap + 8, static_cast<std::uint32_t>(-4), 4),
       "not that of an icon"},
      {"pixels larger than the entry", patched(bitmap + 4, 200, 4), "larger than its entry"},
      {"PNG too large", huge_png, "larger than an icon can be"},
      {"PNG cut short", ico_file({cut_png}), "PNG picture is broken"},
  };
  for (const auto& c : cases) EXPECT_THAT(failure_of(c.file), HasSubstr(c.reason)) << c.name;
}

// A multi-size icon as icon editors write one: every size comes out, each once.
TEST(ico_image, each_size_of_a_normal_icon_is_decoded_once) {
  auto square = [](int side, std::uint32_t argb) {
    return bitmap_entry(side, side, std::vector<std::uint32_t>(side * side, argb));
  };
  const bytes big = png_picture(256, 256, bytes(256 * 256 * 4, 0x5A));
  const auto images = decode_ico(ico_file({square(16, 0xFF000010), square(32, 0xFF000020),
                                           square(48, 0xFF000030), big, square(32, 0xFF0000FF)}));
  std::vector<std::pair<int, int>> sizes;
  for (const auto& image : images) sizes.emplace_back(image.width, image.height);
  EXPECT_THAT(sizes, ElementsAre(std::pair{16, 16}, std::pair{32, 32}, std::pair{48, 48},
                                 std::pair{256, 256}));
  // Of two pictures of one size, the first is kept.
  EXPECT_EQ(images[1].pixels.front(), 0xFF000020u);
  EXPECT_EQ(images[3].pixels.front(), 0x5A5A5A5Au);
}

// Directories that claim many pictures, or pictures larger than an icon, end in a readable
// refusal or a bounded set of pictures: never an allocation that ends the program (under
// AddressSanitizer a request of gigabytes aborts the test).
TEST(ico_image, hostile_directories_cannot_make_the_decoder_allocate_without_bound) {
  const bytes huge = png_picture(1024, 1024, bytes(1024 * 1024 * 4, 0));
  const bytes largest = png_picture(256, 256, bytes(256 * 256 * 4, 0x11));
  const bytes small = bitmap_entry(16, 16, test::sample_pixels_16());

  EXPECT_THAT(failure_of(test::ico_file_repeating(huge, 65535)),
              HasSubstr("larger than an icon can be"));
  EXPECT_THAT(failure_of(test::ico_file_repeating(huge, 100)),
              HasSubstr("larger than an icon can be"));
  for (const auto& [picture, side] : {std::pair{largest, 256}, std::pair{small, 16}}) {
    for (std::size_t count : {std::size_t{100}, std::size_t{65535}}) {
      const auto images = decode_ico(test::ico_file_repeating(picture, count));
      ASSERT_EQ(images.size(), 1u) << count << " entries of " << side;
      EXPECT_EQ(images[0].width, side);
    }
  }
}

TEST(ico_image, the_pixels_kept_are_bounded_whatever_sizes_the_file_lists) {
  std::vector<bytes> entries;
  for (png_uint_32 side = 256; side > 236; --side)
    entries.push_back(png_picture(side, side, bytes(std::size_t{side} * side * 4, 0x22)));
  const auto images = decode_ico(ico_file(entries));
  std::size_t pixels = 0;
  for (const auto& image : images) pixels += image.pixels.size();
  EXPECT_LE(pixels, max_ico_total_pixels);
  ASSERT_FALSE(images.empty());
  EXPECT_EQ(images[0].width, 256);
  EXPECT_GT(images.size(), 1u);
}

TEST(ico_image, only_the_first_entries_of_a_long_directory_are_looked_at) {
  const bytes eight_bit = bitmap_entry(1, 1, {0xFF000000}, {}, 8);
  std::vector<bytes> entries(max_ico_entries_examined, eight_bit);
  entries.push_back(bitmap_entry(1, 1, {0xFF0000FF}));
  EXPECT_THAT(failure_of(ico_file(entries)), HasSubstr("8-bit"));
  entries.erase(entries.begin());
  EXPECT_EQ(decode_ico(ico_file(entries)).size(), 1u);
}

TEST(ico_image, every_truncation_of_a_valid_file_is_refused) {
  const bytes good = ico_file({bitmap_entry(16, 16, test::sample_pixels_16())});
  ASSERT_NO_THROW(decode_ico(good));
  for (std::size_t size = 0; size < good.size(); ++size) {
    bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_THROW(decode_ico(cut), ico_error) << "cut to " << size << " bytes";
  }
}

}  // namespace
}  // namespace tallisk
