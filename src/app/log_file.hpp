#pragma once

#include <cstdint>
#include <string_view>

#include "platform/files/file_system.hpp"

namespace tallisk {

// A log file a user can find and send: whole lines, each with its local time, kept to a
// bounded size. When the next line would take the file past `max_bytes`, the file becomes
// the one older file (its name with ".1" added, replacing an earlier one) and a new file
// begins, so at most about twice `max_bytes` is ever kept.
//
// Not thread-safe by itself: it is written through set_log_copy, under the log's lock.
// A file that cannot be opened or written is said once on standard error; later lines are
// then tried again line by line, silently.
class log_file {
 public:
  static constexpr std::uintmax_t default_max_bytes = 1024 * 1024;

  explicit log_file(file_path path, std::uintmax_t max_bytes = default_max_bytes);

  // Writes "<local time> <line>\n" and flushes it: the process may end through quit_app,
  // which flushes nothing.
  void write(std::string_view line);

  const file_path& path() const { return path_; }
  static file_path older_file(const file_path& path) { return path.with_ending(".1"); }

 private:
  bool open();
  void rotate();
  void report_once(std::string_view what);

  file_path path_;
  std::uintmax_t max_bytes_;
  file_stream out_;
  std::uintmax_t size_ = 0;
  bool reported_ = false;
};

}  // namespace tallisk
