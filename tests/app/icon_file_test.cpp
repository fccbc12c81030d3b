#include "app/icon_file.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>

#include "platform/files/new_file.hpp"
#include "support/helpers/temp_dir.hpp"
#include "text/base64.hpp"

namespace tallisk {
namespace {

namespace fs = std::filesystem;
using test::read_file;

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::uint32_t little_endian(const std::string& bytes, std::size_t offset, int width) {
  std::uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i)
    value = (value << 8) | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(i)]);
  return value;
}

TEST(icon_b64, is_the_default_icon_file_byte_for_byte) {
  std::string icon = decode_base64(icon_b64);
  ASSERT_EQ(icon.size(), 1150u);
  EXPECT_EQ(icon, read_file(DEFAULT_ICON_FILE));

  struct field {
    std::size_t offset;
    int width;
    std::uint32_t value;
  };
  const field header[] = {
      {0, 2, 0},     {2, 2, 1},     {4, 2, 1},   {6, 1, 16},    {7, 1, 16},  {8, 1, 0},
      {9, 1, 0},     {10, 2, 1},    {12, 2, 32}, {14, 4, 1128}, {18, 4, 22}, {22, 4, 40},
      {26, 4, 16},   {30, 4, 32},   {34, 2, 1},  {36, 2, 32},   {38, 4, 0},  {42, 4, 1024},
      {46, 4, 2835}, {50, 4, 2835}, {54, 4, 0},  {58, 4, 0},
  };
  for (const auto& f : header)
    EXPECT_EQ(little_endian(icon, f.offset, f.width), f.value) << f.offset;

  // The five bottom rows, bottom row first: two clear, a dark-grey line of 15, two clear.
  const std::string clear_row(64, '\0');
  std::string line_row;
  for (int x = 0; x < 15; ++x) line_row += std::string("\x30\x30\x30\xff", 4);
  line_row += std::string(4, '\0');
  const std::string rows[] = {clear_row, clear_row, line_row, clear_row, clear_row};
  for (std::size_t row = 0; row < 5; ++row)
    EXPECT_EQ(icon.substr(62 + 64 * row, 64), rows[row]) << "row " << row << " from the bottom";
}

TEST(write_icon_file, writes_the_icon_when_nothing_is_there) {
  test::temp_dir dir;
  const fs::path icon_path = dir.path() / icon_file_name;
  write_icon_file(icon_path.string());
  EXPECT_EQ(read_file(icon_path), decode_base64(icon_b64));
  EXPECT_EQ(existing_icon_file(icon_path.string()), file_path(icon_path.string()));
  // Nothing else is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(is_default_icon_file, only_the_default_icon_byte_for_byte) {
  test::temp_dir dir;
  const fs::path icon_path = dir.path() / icon_file_name;
  const std::string default_icon = decode_base64(icon_b64);
  const struct {
    const char* name;
    std::optional<std::string> content;  // nothing: no file
    bool is_default;
  } cases[] = {
      {"the default icon", default_icon, true},
      {"no file", std::nullopt, false},
      {"a user's own icon", std::string(default_icon).replace(100, 4, "\x01\x02\x03\x04"), false},
      {"the default icon and more", default_icon + "x", false},
      {"the default icon cut short", default_icon.substr(0, default_icon.size() - 1), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(icon_path);
    if (c.content) write_file(icon_path, *c.content);
    EXPECT_EQ(is_default_icon_file(icon_path.string()), c.is_default);
  }
}

TEST(write_icon_file, leaves_whatever_exists_alone) {
  test::temp_dir dir;
  const fs::path icon_path = dir.path() / icon_file_name;
  for (const std::string& content : {std::string(), std::string("not an icon\0x", 13)}) {
    write_file(icon_path, content);
    write_icon_file(icon_path.string());
    EXPECT_EQ(read_file(icon_path), content);
  }
  fs::remove(icon_path);
  std::error_code no_links;
  fs::create_symlink(dir.path() / "elsewhere.ico", icon_path, no_links);
  // Windows grants symbolic links only to administrators and developers.
  if (no_links) GTEST_SKIP() << "no symbolic links here: " << no_links.message();
  write_icon_file(icon_path.string());
  EXPECT_FALSE(fs::exists(dir.path() / "elsewhere.ico"));
  EXPECT_FALSE(existing_icon_file(icon_path.string()));
}

TEST(write_icon_file, a_failure_is_silent_and_leaves_no_file) {
  test::temp_dir dir;
  write_file(dir.path() / "not-a-directory", "x");
  const fs::path icon_path = dir.path() / "not-a-directory" / icon_file_name;
  EXPECT_NO_THROW(write_icon_file(icon_path.string()));
  EXPECT_FALSE(existing_icon_file(icon_path.string()));
}

TEST(write_new_file, never_replaces_a_file_that_appeared_meanwhile) {
  test::temp_dir dir;
  const fs::path path = dir.path() / "file";
  write_file(path, "theirs");
  EXPECT_THROW(write_new_file(path.string(), "ours"), std::system_error);
  EXPECT_EQ(read_file(path), "theirs");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
      << "the temporary file was left behind";
}

}  // namespace
}  // namespace tallisk
