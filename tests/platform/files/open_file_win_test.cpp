// open_in_default_viewer against Wine's shell: what it cannot open is said in the shell's
// own terms (what ShellExecuteW returned), not by an unrelated last error.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/files/open_file.hpp"
#include "support/helpers/temp_dir.hpp"

namespace tallisk {
namespace {

namespace fs = std::filesystem;

std::string failure_of_opening(const fs::path& file) {
  try {
    open_in_default_viewer(file_path(file.string()), {});
  } catch (const std::runtime_error& failure) {
    return failure.what();
  }
  return "";
}

TEST(open_in_default_viewer, says_why_the_shell_cannot_open_a_file) {
  const test::temp_dir dir;
  std::ofstream(dir.path() / "tallisk.no-program-opens-this") << "log line\n";
  // What ShellExecuteW returned, at the end: its own number, or Windows' error code.
  const struct {
    fs::path file;
    std::string reason;
  } cases[] = {
      {dir.path() / "tallisk.no-program-opens-this",
       "no program is set to open this kind of file (31)"},
      {dir.path() / "missing.log", "(2)"},
  };
  for (const auto& [file, reason] : cases) {
    const std::string failure = failure_of_opening(file);
    EXPECT_EQ(failure.rfind("the shell cannot open it: ", 0), 0u) << failure;
    EXPECT_TRUE(failure.ends_with(reason)) << file << ": " << failure;
  }
}

}  // namespace
}  // namespace tallisk
