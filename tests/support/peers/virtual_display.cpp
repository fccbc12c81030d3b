#include "support/peers/virtual_display.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>

namespace tallisk::test {
namespace {

struct pipe_fds {
  int read_end = -1;
  int write_end = -1;
  pipe_fds() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    read_end = fds[0];
    write_end = fds[1];
  }
  ~pipe_fds() {
    ::close(read_end);
    if (write_end >= 0) ::close(write_end);
  }
  void close_write_end() {
    ::close(write_end);
    write_end = -1;
  }
};

constexpr auto start_timeout = std::chrono::seconds(20);

// The server's own chatter (display numbers tried, fd limits) is no test output.
child_options quiet_keeping_fd(int fd) {
  child_options options;
  options.keep_fds = {fd};
  options.stderr_file = "/dev/null";
  return options;
}

}  // namespace

virtual_display::virtual_display() {
  pipe_fds ready;
  server_ = std::make_unique<child_process>(
      // -noreset: the server would otherwise reset, refusing connections for a moment,
      // whenever the last of a test's clients has gone.
      std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(ready.write_end), "-noreset",
                               "-nolisten", "tcp", "-screen", "0", "1280x800x24"},
      quiet_keeping_fd(ready.write_end));
  ready.close_write_end();
  // Built by append: GCC 12 at -O3 warns wrongly (-Wrestrict) about ":" + a string.
  name_ = std::string(":").append(read_line_from(ready.read_end, start_timeout));
}

private_bus::private_bus() {
  char pattern[] = "/tmp/tallisk-bus-XXXXXX.conf";
  int fd = ::mkstemps(pattern, 5);
  if (fd < 0) throw std::runtime_error("cannot create the bus configuration");
  ::close(fd);
  config_file_ = pattern;
  // No <servicedir>: nothing is started on demand, so a test sees exactly the peers it made.
  std::ofstream(config_file_)
      << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
    <allow user="*"/>
  </policy>
</busconfig>
)";
  pipe_fds ready;
  daemon_ = std::make_unique<child_process>(
      std::vector<std::string>{"dbus-daemon", "--config-file=" + config_file_, "--nofork",
                               "--print-address=" + std::to_string(ready.write_end)},
      quiet_keeping_fd(ready.write_end));
  ready.close_write_end();
  address_ = read_line_from(ready.read_end, start_timeout);
}

private_bus::~private_bus() {
  daemon_.reset();
  ::unlink(config_file_.c_str());
}

}  // namespace tallisk::test
