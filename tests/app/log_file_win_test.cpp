// The log file on Windows while other programs hold it: a reader ("type", Notepad) opens it
// as Tallisk writes it, a user can delete it, and it is still kept to its bound while a
// reader holds it open.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/log_file.hpp"
#include "support/helpers/temp_dir.hpp"

namespace tallisk {
namespace {

namespace fs = std::filesystem;

// A handle another program holds on `path`, opened for reading with `sharing`.
class reader {
 public:
  reader(const fs::path& path, DWORD sharing)
      : handle_(CreateFileW(path.wstring().c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~reader() {
    if (is_open()) CloseHandle(handle_);
  }
  reader(const reader&) = delete;
  reader& operator=(const reader&) = delete;
  bool is_open() const { return handle_ != INVALID_HANDLE_VALUE; }
  std::string read_all() const {
    std::string text(1 << 16, '\0');
    DWORD got = 0;
    SetFilePointer(handle_, 0, nullptr, FILE_BEGIN);
    if (!ReadFile(handle_, text.data(), static_cast<DWORD>(text.size()), &got, nullptr)) return {};
    text.resize(got);
    return text;
  }

 private:
  HANDLE handle_;
};

constexpr DWORD share_read_write = FILE_SHARE_READ | FILE_SHARE_WRITE;

TEST(log_file_win, others_read_and_delete_it_while_tallisk_writes_it) {
  test::temp_dir dir;
  const fs::path path = dir.path() / "tallisk.log";
  log_file file(path.string());
  file.write("first");

  {
    // As "type" and Notepad open a file: reading, letting others write.
    const reader notepad(path, share_read_write);
    ASSERT_TRUE(notepad.is_open()) << "error " << GetLastError();
    file.write("second");
    const std::string seen = notepad.read_all();
    EXPECT_NE(seen.find(" first\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find(" second\n"), std::string::npos) << seen;
  }
  // The user's deletion is accepted while the program runs: Windows 10 removes the name at
  // once, Wine (as older Windows did) when the program next closes the file.
  EXPECT_TRUE(DeleteFileW(path.wstring().c_str())) << "error " << GetLastError();
}

TEST(log_file_win, it_is_kept_to_its_bound_while_a_reader_holds_it) {
  // A reader that lets others delete the file, and one that does not (it cannot be renamed).
  for (const DWORD sharing : {share_read_write | FILE_SHARE_DELETE, share_read_write}) {
    SCOPED_TRACE(sharing);
    test::temp_dir dir;
    const fs::path path = dir.path() / "tallisk.log";
    const fs::path older = dir.path() / "tallisk.log.1";
    constexpr std::uintmax_t bound = 1000;
    log_file file(path.string(), bound);
    file.write("the first line");
    const reader held(path, sharing);
    ASSERT_TRUE(held.is_open()) << "error " << GetLastError();
    for (int i = 0; i < 100; ++i) {
      file.write("line " + std::to_string(i) + " " + std::string(40, 'x'));
      ASSERT_LE(fs::file_size(path), bound) << "after line " << i;
    }
    ASSERT_TRUE(fs::exists(older));
    EXPECT_LE(fs::file_size(older), bound);
    const std::string newest = test::read_file(path);
    EXPECT_NE(newest.find(" line 99 "), std::string::npos) << newest;
    const std::string kept = test::read_file(older);
    EXPECT_EQ(kept.find(" line 99 "), std::string::npos);
    EXPECT_NE(kept.find(" line "), std::string::npos) << kept;
  }
}

}  // namespace
}  // namespace tallisk
