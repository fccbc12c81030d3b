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

// Owns what posix_spawn needs set up, so every way out releases it.
struct spawn_setup {
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  spawn_setup() {
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);
  }
  ~spawn_setup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  spawn_setup(const spawn_setup&) = delete;
  spawn_setup& operator=(const spawn_setup&) = delete;
};

}  // namespace

void open_in_default_viewer(const file_path& file, viewer_failed failed) {
  // Started directly, without a shell: the path is one argument whatever it holds.
  std::string program = "xdg-open";
  std::string argument = file.string();
  char* argv[] = {program.data(), argument.data(), nullptr};

  spawn_setup setup;
  // A session of its own: a Ctrl-C in the terminal that started Tallisk leaves the viewer be.
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSID);
  // Every descriptor is opened close-on-exec, but a library or another thread may open one
  // without the flag, or just before setting it: closed in the child all the same, so the
  // viewer (an editor that may outlive Tallisk) never holds its port or a page's socket.
  if (int failure = posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3); failure != 0)
    throw std::runtime_error("cannot start xdg-open: " + std::string(std::strerror(failure)));
  pid_t child = 0;
  const int failure =
      ::posix_spawnp(&child, program.c_str(), &setup.actions, &setup.attributes, argv, environ);
  if (failure != 0)
    throw std::runtime_error("cannot start xdg-open: " + std::string(std::strerror(failure)));
  report_when_done(child, std::move(failed));
}

}  // namespace tallisk
