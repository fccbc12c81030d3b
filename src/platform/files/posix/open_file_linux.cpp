#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "platform/files/open_file.hpp"

extern char** environ;

namespace tallisk {

namespace {

// Reaps the viewer's starter so that it leaves no zombie behind, and tells when it failed.
void report_when_done(pid_t child, viewer_failed failed) {
  std::thread([child, failed = std::move(failed)] {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if ((!WIFEXITED(status) || WEXITSTATUS(status) != 0) && failed)
      failed("xdg-open failed (exit status " +
             std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)) +
             ")");
  }).detach();
}

}  // namespace

void open_in_default_viewer(const file_path& file, viewer_failed failed) {
  // Started directly, without a shell: the path is one argument whatever it holds.
  std::string program = "xdg-open";
  std::string argument = file.string();
  char* argv[] = {program.data(), argument.data(), nullptr};

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A session of its own: a Ctrl-C in the terminal that started Tallisk leaves the viewer be.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t child = 0;
  const int failure = ::posix_spawnp(&child, program.c_str(), nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (failure != 0)
    throw std::runtime_error("cannot start xdg-open: " + std::string(std::strerror(failure)));
  report_when_done(child, std::move(failed));
}

}  // namespace tallisk
