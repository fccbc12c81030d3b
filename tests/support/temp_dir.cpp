#include "temp_dir.hpp"

#include <stdlib.h>

#include <string>
#include <system_error>

namespace tallisk::test {

temp_dir::temp_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tallisk-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp");
  path_ = pattern;
}

temp_dir::~temp_dir() {
  std::error_code ignored;
  // A test may have made parts read-only; give them back before removing.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace tallisk::test
