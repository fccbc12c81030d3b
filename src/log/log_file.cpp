#include "log/log_file.hpp"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <string>
#include <system_error>

namespace tallisk {

namespace fs = std::filesystem;

namespace {

// "2026-12-16 07:05:02 +0100": local time, as the user reading the file lives it, with the
// offset so lines stay comparable across a change of clocks.
std::string local_time_stamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  // std::localtime's and std::gmtime's shared buffers are safe here: every caller holds the
  // log's lock.
  // Copied at once: the C library may use one buffer for both.
  const std::tm* local_now = std::localtime(&now);
  if (!local_now) return "(no local time)";
  const std::tm local = *local_now;
  const std::tm* utc_now = std::gmtime(&now);
  if (!utc_now) return "(no local time)";
  std::tm utc_read_as_local = *utc_now;
  // The offset is worked out, not taken from strftime's %z, which Windows' C library
  // writes as a zone name.
  utc_read_as_local.tm_isdst = local.tm_isdst;
  const long offset_minutes =
      std::lround(std::difftime(now, std::mktime(&utc_read_as_local)) / 60.0);
  char text[40] = "";
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  char offset[48] = "";
  std::snprintf(offset, sizeof offset, " %c%02ld%02ld", offset_minutes < 0 ? '-' : '+',
                std::labs(offset_minutes) / 60, std::labs(offset_minutes) % 60);
  return std::string(text) + offset;
}

}  // namespace

log_file::log_file(fs::path path, std::uintmax_t max_bytes)
    : path_(std::move(path)), max_bytes_(max_bytes) {
  open();
}

fs::path log_file::older_file(const fs::path& path) {
  fs::path older = path;
  older += ".1";
  return older;
}

bool log_file::open() {
  std::error_code ec;
  if (path_.has_parent_path()) fs::create_directories(path_.parent_path(), ec);
  out_.close();
  out_.clear();
  out_.open(path_, std::ios::binary | std::ios::app);
  if (!out_) {
    report_once("cannot open the log file " + path_.string() +
                (ec ? " (" + ec.message() + ")" : std::string()) +
                "; lines go to standard error only");
    return false;
  }
  const auto size = fs::file_size(path_, ec);
  size_ = ec ? 0 : size;
  return true;
}

void log_file::rotate() {
  out_.close();
  std::error_code ec;
  // Removed first: renaming onto an existing file fails on Windows.
  fs::remove(older_file(path_), ec);
  fs::rename(path_, older_file(path_), ec);
  if (ec) fs::remove(path_, ec);  // better a lost old file than one that grows for ever
  open();
}

void log_file::report_once(std::string_view what) {
  if (reported_) return;
  reported_ = true;
  // Under the log's lock: log_line would wait for itself, so straight to standard error.
  const std::string line = "Tallisk: " + std::string(what) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void log_file::write(std::string_view line) {
  std::string entry = local_time_stamp();
  entry += ' ';
  entry += line;
  entry += '\n';
  if (size_ > 0 && size_ + entry.size() > max_bytes_) rotate();
  else if (!out_.is_open()) open();
  if (!out_.is_open()) return;
  out_.write(entry.data(), static_cast<std::streamsize>(entry.size()));
  out_.flush();
  if (!out_) {
    report_once("cannot write the log file " + path_.string() +
                "; lines go to standard error only");
    out_.close();
    return;
  }
  size_ += entry.size();
}

}  // namespace tallisk
