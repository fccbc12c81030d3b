#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "support/helpers/temp_dir.hpp"

namespace tallisk::test {

// A stand-in `xdg-open` in a folder of its own, to be put first on PATH: when started it
// writes down the descriptors it inherited and the arguments it got, and exits with the
// status given (4, as xdg-open's "the action failed", plays a viewer that cannot open it).
class recording_viewer {
 public:
  explicit recording_viewer(int exit_status = 0);

  // The folder holding `xdg-open`.
  const std::filesystem::path& folder() const { return dir_.path(); }
  // "PATH=<folder>:<the test's own PATH>".
  std::string path_entry() const;

  // Once it has run: its descriptors, each number with what it refers to ("socket:[…]", a
  // file's path), leaving out the one its own listing opened. Nothing until then.
  std::optional<std::map<int, std::string>> inherited() const;
  // Once it has run: its arguments, one a line.
  std::string arguments() const;

 private:
  temp_dir dir_;
};

// Descriptors as "3 -> socket:[123]", one a line, for a failure's message.
std::string listed(const std::map<int, std::string>& fds);

}  // namespace tallisk::test
