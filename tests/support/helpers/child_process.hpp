#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tallisk::test {

struct child_options {
  // NAME=value entries added to (or replacing in) the test's own environment.
  std::vector<std::string> environment;
  // Variables removed from the child's environment.
  std::vector<std::string> unset;
  std::optional<std::filesystem::path> working_directory;
  std::optional<std::filesystem::path> stdin_file;
  std::optional<std::filesystem::path> stdout_file;
  std::optional<std::filesystem::path> stderr_file;
  // Descriptors the child keeps, by their own number (for -displayfd and --print-address).
  std::vector<int> keep_fds;
};

// A process started from a test and ended (SIGTERM, then SIGKILL) when the object goes.
class child_process {
 public:
  child_process(std::vector<std::string> argv, child_options options = {});
  ~child_process();
  child_process(const child_process&) = delete;
  child_process& operator=(const child_process&) = delete;

  pid_t pid() const { return pid_; }

  // The exit status once the process has ended, or nothing if it is still running after
  // `timeout`. A process ended by a signal reports 128 + the signal's number.
  std::optional<int> wait_for_exit(std::chrono::milliseconds timeout);

  // Sends a signal; the object still reaps the process.
  void signal(int signal_number);

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// The first line written to the read end of a pipe, waiting at most `timeout`.
std::string read_line_from(int fd, std::chrono::milliseconds timeout);

// Full path of a program on PATH, or nothing.
std::optional<std::filesystem::path> find_program(const std::string& name);

}  // namespace tallisk::test
