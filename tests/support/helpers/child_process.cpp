#include "support/helpers/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <thread>

extern char** environ;

namespace tallisk::test {
namespace {

std::vector<std::string> child_environment(const child_options& options) {
  auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> result;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    std::string name = name_of(entry);
    bool dropped = false;
    for (const auto& u : options.unset) dropped |= (u == name);
    for (const auto& o : options.environment) dropped |= (name_of(o) == name);
    if (!dropped) result.push_back(entry);
  }
  for (const auto& o : options.environment) result.push_back(o);
  return result;
}

std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (auto& s : strings) result.push_back(s.data());
  result.push_back(nullptr);
  return result;
}

// Closes in the child what this process holds without close-on-exec and does not keep: the
// descriptors it inherited itself (from a shell, the test runner), so that the child holds
// only what the test gives it.
void close_inherited(posix_spawn_file_actions_t& actions, const std::vector<int>& keep_fds) {
  std::vector<int> open_fds;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error))
    open_fds.push_back(std::stoi(entry.path().filename().string()));
  for (int fd : open_fds) {
    const int flags = fcntl(fd, F_GETFD);
    if (fd <= STDERR_FILENO || flags < 0 || (flags & FD_CLOEXEC) ||
        std::ranges::find(keep_fds, fd) != keep_fds.end())
      continue;
    posix_spawn_file_actions_addclose(&actions, fd);
  }
}

int exit_status_of(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

}  // namespace

child_process::child_process(std::vector<std::string> argv, child_options options) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.working_directory)
    posix_spawn_file_actions_addchdir_np(&actions, options.working_directory->c_str());
  if (options.stdin_file)
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, options.stdin_file->c_str(), O_RDONLY,
                                     0);
  if (options.stdout_file)
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, options.stdout_file->c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (options.stderr_file)
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, options.stderr_file->c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  close_inherited(actions, options.keep_fds);
  // Only these descriptors, made inheritable for the moment of the spawn, reach the child.
  for (int fd : options.keep_fds) fcntl(fd, F_SETFD, 0);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A process group of its own, so that ending it also ends what it started.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);

  auto environment = child_environment(options);
  auto env = c_strings(environment);
  auto args = c_strings(argv);
  int error = posix_spawnp(&pid_, args[0], &actions, &attributes, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  for (int fd : options.keep_fds) fcntl(fd, F_SETFD, FD_CLOEXEC);
  if (error != 0) throw std::system_error(error, std::generic_category(), "spawn " + argv[0]);
}

child_process::~child_process() {
  if (status_) return;
  signal(SIGTERM);
  if (!wait_for_exit(std::chrono::seconds(3))) {
    signal(SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
}

std::optional<int> child_process::wait_for_exit(std::chrono::milliseconds timeout) {
  if (status_) return status_;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      status_ = exit_status_of(status);
      return status_;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void child_process::signal(int signal_number) {
  if (!status_) ::kill(-pid_, signal_number);
}

std::string read_line_from(int fd, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string line;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) throw std::runtime_error("timed out waiting for a line");
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char c;
    ssize_t n = ::read(fd, &c, 1);
    if (n <= 0) throw std::runtime_error("pipe closed before a full line");
    if (c == '\n') return line;
    line.push_back(c);
  }
}

std::optional<std::filesystem::path> find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "/usr/bin:/bin";
  while (!rest.empty()) {
    auto colon = rest.find(':');
    std::filesystem::path candidate = std::filesystem::path(rest.substr(0, colon)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

}  // namespace tallisk::test
