#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/helpers/child_process.hpp"
#include "support/helpers/temp_dir.hpp"

namespace tallisk::test {

// A fresh 64-bit Wine prefix set to Windows 10, whose programs show on `display`. Every
// Wine process of the prefix is ended with it.
class wine_prefix {
 public:
  explicit wine_prefix(const std::string& display);
  ~wine_prefix();
  wine_prefix(const wine_prefix&) = delete;
  wine_prefix& operator=(const wine_prefix&) = delete;

  // NAME=value entries that point Wine at this prefix and display.
  const std::vector<std::string>& environment() const { return environment_; }

  // Starts a Windows program (or a Wine tool) in the prefix.
  std::unique_ptr<child_process> start(std::vector<std::string> argv,
                                       child_options options = {}) const;

  // Runs a Wine tool to its end; throws when it fails or takes longer than `timeout`.
  void run(std::vector<std::string> argv, std::chrono::seconds timeout) const;

 private:
  temp_dir dir_;
  std::vector<std::string> environment_;
};

}  // namespace tallisk::test
