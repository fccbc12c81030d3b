#pragma once

// A headless Sway session of a test's own, and what copies into its clipboard: wl-copy, and a
// data-control source of the test's own whose behaviour the test chooses.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/posix/unique_fd.hpp"
#include "support/helpers/child_process.hpp"
#include "support/helpers/temp_dir.hpp"

namespace tallisk::test {

// Sway with no screen and no input devices, in a private runtime directory. Sway refuses to
// run as root: a test run by root runs it, and the programs that copy, as nobody.
class wayland_session {
 public:
  wayland_session();
  wayland_session(const wayland_session&) = delete;
  wayland_session& operator=(const wayland_session&) = delete;

  // The compositor's socket, as a full path: a WAYLAND_DISPLAY for any user who can reach it.
  const std::filesystem::path& socket() const { return socket_; }

  // Runs `argv` as a client of this session (as nobody when the test runs as root).
  std::unique_ptr<child_process> start_client(std::vector<std::string> argv,
                                              child_options options = {}) const;
  // Runs a client to its end; its exit status, or -1 when it ran longer than 10 s.
  int run_client(std::vector<std::string> argv, child_options options = {}) const;

 private:
  temp_dir directory_;
  std::filesystem::path runtime_dir_;
  std::filesystem::path socket_;
  std::unique_ptr<child_process> sway_;
};

// wl-copy holding the clipboard of `session` with `bytes` as `mime_type`, as a copy in a
// native Wayland program does, until the object goes. Returns once the copy is the selection.
class wl_copy {
 public:
  wl_copy(const wayland_session& session, const std::string& bytes,
          const std::string& mime_type = "text/plain;charset=utf-8");

  // Waits until another copy took the clipboard from this one, as wl-copy quits then; false
  // when it still holds the clipboard after `timeout`. Waiting for this before letting the
  // old copy go leaves no moment with an empty clipboard, as copies in real programs do.
  bool wait_until_replaced(std::chrono::milliseconds timeout = std::chrono::seconds(10));

 private:
  temp_dir directory_;
  std::unique_ptr<child_process> wl_copy_;
};

// Ends when the clipboard of `session` holds nothing (its last owner has gone).
bool wait_for_empty_selection(const wayland_session& session);

struct source_options {
  // MIME type and content, in the order offered.
  std::vector<std::pair<std::string, std::string>> offers{};
  // MIME types offered whose content is never written: the pipe is held open, unwritten.
  std::vector<std::string> silent{};
};

// An owner's answer to a reader's request for its content as `mime_type`: writes the
// content offered in that type into `pipe` and closes it, or for a silent type keeps the pipe
// open, unwritten, in `held_open`. Writing needs SIGPIPE ignored, for readers that give up.
void answer_transfer(const source_options& options, std::string_view mime_type, unique_fd pipe,
                     std::vector<unique_fd>& held_open);

// A client of the test's own that sets the selection through data-control, on a thread of its
// own, until the object goes. Returns once its offer is the selection.
class data_control_source {
 public:
  data_control_source(const wayland_session& session, source_options options);
  ~data_control_source();
  data_control_source(const data_control_source&) = delete;
  data_control_source& operator=(const data_control_source&) = delete;

  // How many times a reader asked for the content, in any type.
  int requests() const { return requests_.load(); }

 private:
  struct client;
  std::unique_ptr<client> client_;
  std::atomic<int> requests_{0};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace tallisk::test
