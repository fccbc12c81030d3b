#include "app/log_file.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <system_error>

namespace tallisk {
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

log_file::log_file(file_path path, std::uintmax_t max_bytes)
    : path_(std::move(path)), max_bytes_(max_bytes) {
  open();
}

bool log_file::open() {
  out_.reset();
  try {
    out_ = open_for_appending(path_);
  } catch (const not_a_regular_file&) {
    report_once("the log file " + path_.string() +
                " is not a regular file, so nothing is written to it; lines go to standard "
                "error only");
    return false;
  } catch (const std::system_error& error) {
    report_once("cannot open the log file " + path_.string() + " (" + error.code().message() +
                "); lines go to standard error only");
    return false;
  }
  // What an earlier run wrote counts towards the bound.
  const long size = std::fseek(out_.get(), 0, SEEK_END) == 0 ? std::ftell(out_.get()) : -1;
  size_ = size > 0 ? static_cast<std::uintmax_t>(size) : 0;
  return true;
}

void log_file::rotate() {
  out_.reset();
  // A reader that holds the file open (an editor, "type") may forbid renaming it on Windows:
  // its lines are then copied to the older file and the file emptied. Better a lost old file
  // than one that grows for ever.
  if (!rename_file(path_, older_file(path_)) && !copy_and_empty_file(path_, older_file(path_)))
    remove_file(path_);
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
  if (size_ > 0 && size_ + entry.size() > max_bytes_)
    rotate();
  else if (!out_)
    open();
  if (!out_) return;
  const bool written = std::fwrite(entry.data(), 1, entry.size(), out_.get()) == entry.size();
  if (std::fflush(out_.get()) != 0 || !written) {
    report_once("cannot write the log file " + path_.string() +
                "; lines go to standard error only");
    out_.reset();
    return;
  }
  size_ += entry.size();
}

}  // namespace tallisk
