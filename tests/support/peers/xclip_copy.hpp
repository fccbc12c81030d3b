#pragma once

#include <memory>
#include <string>

#include "support/helpers/child_process.hpp"
#include "support/helpers/temp_dir.hpp"

namespace tallisk::test {

// xclip owning CLIPBOARD on `display` with `bytes` as `target`, as a copy in another
// program does, until the object goes. Returns once xclip owns the clipboard.
class xclip_copy {
 public:
  xclip_copy(const std::string& display, const std::string& bytes,
             const std::string& target = "UTF8_STRING");

 private:
  temp_dir directory_;
  std::unique_ptr<child_process> xclip_;
};

}  // namespace tallisk::test
