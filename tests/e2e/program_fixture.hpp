#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/helpers/child_process.hpp"
#include "support/helpers/eventually.hpp"
#include "support/helpers/temp_dir.hpp"

namespace tallisk::test {

// The port the program serves pages on, ws://127.0.0.1:8765/: spelled out here, as pages
// spell it, rather than taken from the program.
inline constexpr unsigned short link_port = 8765;

// The built program copied into a folder of its own, as a user would install it, so that it
// writes its icon file there and reads its settings file from there.
class installed_program {
 public:
  installed_program();

  const std::filesystem::path& folder() const { return dir_.path(); }
  std::filesystem::path executable() const { return dir_.path() / "tallisk"; }
  std::filesystem::path stdout_file() const { return dir_.path() / "stdout.txt"; }
  std::filesystem::path stderr_file() const { return dir_.path() / "stderr.txt"; }
  // Its log file: XDG_STATE_HOME points into its folder.
  std::filesystem::path log_file() const {
    return dir_.path() / "state" / "tallisk" / "tallisk.log";
  }

  // Starts it with `environment` added and DISPLAY / DBUS_SESSION_BUS_ADDRESS removed unless
  // given there; `prefix` runs before it (such as setpriv to drop rights).
  std::unique_ptr<child_process> start(std::vector<std::string> environment,
                                       std::vector<std::string> prefix = {},
                                       std::vector<std::string> arguments = {}) const;

  std::string read_stdout() const;
  std::string read_stderr() const;
  std::string read_log() const;

 private:
  temp_dir dir_;
};

}  // namespace tallisk::test
