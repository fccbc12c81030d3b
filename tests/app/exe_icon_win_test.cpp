// tallisk.exe's own icon, as Explorer, Start and Settings take it from the exe: every size
// from 16 to 256 pixels, each one Windows can load.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>

namespace tallisk {
namespace {

// One entry of a RT_GROUP_ICON resource (GRPICONDIRENTRY).
#pragma pack(push, 2)
struct group_icon_entry {
  std::uint8_t width, height, colours, reserved;
  std::uint16_t planes, bit_count;
  std::uint32_t bytes;
  std::uint16_t id;
};
#pragma pack(pop)

TEST(exe_icon, holds_every_size_from_16_to_256_pixels) {
  const HMODULE exe = LoadLibraryExW(TALLISK_EXE, nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_TRUE(exe) << GetLastError();
  const HRSRC found = FindResourceW(exe, MAKEINTRESOURCEW(1), RT_GROUP_ICON);
  ASSERT_TRUE(found);
  const auto* group = static_cast<const std::uint8_t*>(LockResource(LoadResource(exe, found)));
  ASSERT_TRUE(group);
  std::uint16_t count = 0;
  std::memcpy(&count, group + 4, sizeof count);
  std::set<int> sizes;
  for (std::uint16_t i = 0; i < count; ++i) {
    group_icon_entry entry;
    std::memcpy(&entry, group + 6 + i * sizeof entry, sizeof entry);
    sizes.insert(entry.width == 0 ? 256 : entry.width);
  }
  EXPECT_EQ(sizes, (std::set<int>{16, 32, 48, 64, 128, 256}));

  // Each loads at its own size.
  for (const int size : sizes) {
    const HICON icon = static_cast<HICON>(
        LoadImageW(exe, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    ASSERT_TRUE(icon) << size;
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info)) << size;
    BITMAP picture{};
    GetObjectW(info.hbmColor, sizeof picture, &picture);
    EXPECT_EQ(picture.bmWidth, size);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
  }
  FreeLibrary(exe);
}

}  // namespace
}  // namespace tallisk
