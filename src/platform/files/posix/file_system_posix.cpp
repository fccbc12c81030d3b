#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/files/file_system.hpp"

namespace tallisk {

namespace fs = std::filesystem;

file_kind kind_of_file(const file_path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path.string(), error);
  if (status.type() == fs::file_type::not_found) return file_kind::missing;
  return status.type() == fs::file_type::regular ? file_kind::regular : file_kind::other;
}

bool anything_at(const file_path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path.string(), error));
}

bool rename_file(const file_path& from, const file_path& to) {
  std::error_code error;
  fs::rename(from.string(), to.string(), error);
  return !error;
}

bool copy_and_empty_file(const file_path& from, const file_path& to) {
  std::error_code error;
  fs::copy_file(from.string(), to.string(), fs::copy_options::overwrite_existing, error);
  if (!error) fs::resize_file(from.string(), 0, error);
  return !error;
}

bool remove_file(const file_path& path) {
  std::error_code error;
  return fs::remove(path.string(), error);
}

file_stream open_for_appending(const file_path& path) {
  const fs::path folder = fs::path(path.string()).parent_path();
  std::error_code error;
  if (!folder.empty()) fs::create_directories(folder, error);
  // "e": close-on-exec, so a started viewer or xdg-open does not hold the file.
  file_stream file(std::fopen(path.string().c_str(), "abe"));
  if (!file) {
    // The folder's failure is the cause when there is one (a file where a folder should be).
    if (!error) error.assign(errno, std::generic_category());
    throw std::system_error(error, "cannot open " + path.string());
  }
  return file;
}

}  // namespace tallisk
