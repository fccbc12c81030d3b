#include "support/helpers/temp_dir.hpp"

#include <fstream>
#include <iterator>

#include <random>
#include <string>
#include <system_error>

namespace tallisk::test {

temp_dir::temp_dir() {
  // mkdtemp is POSIX only; create_directory fails on a name that exists, so a fresh random
  // name is tried until one is new. Same for Linux and Windows.
  std::random_device seed;
  std::mt19937_64 random(seed());
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate = base / ("tallisk-test-" + std::to_string(random()));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::system_error(std::make_error_code(std::errc::file_exists),
                          "no new temporary directory under " + base.string());
}

temp_dir::~temp_dir() {
  std::error_code ignored;
  // A test may have made parts read-only; give them back before removing.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace tallisk::test
