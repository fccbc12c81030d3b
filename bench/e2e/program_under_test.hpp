#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/ip/tcp.hpp>

#include "support/helpers/child_process.hpp"
#include "support/helpers/temp_dir.hpp"

namespace tallisk::bench {

// The origin the harness's pages claim, and the one the installed program allows. Port 9
// (discard) serves no page, so no real page can ever have it.
inline constexpr std::string_view page_origin = "http://127.0.0.1:9";

// Where the program serves its pages: the fixed link port on IPv4 loopback.
boost::asio::ip::tcp::endpoint link_endpoint();

// True when something accepts connections on the link port.
bool link_port_accepts();

// The built program installed in a folder of its own, as a user would install it, with a
// settings file beside it that allows `page_origin`. Started with the harness's display and
// bus and a private home, so no settings of the machine's user are read. One runs at a time.
class program_under_test {
 public:
  program_under_test(const std::filesystem::path& built_program,
                     std::vector<std::string> environment);
  ~program_under_test();
  program_under_test(const program_under_test&) = delete;
  program_under_test& operator=(const program_under_test&) = delete;

  // Starts it, with `prefix` (a tracer) in front. Throws when something already listens on
  // the link port, since the pages would then measure that instead.
  void start(std::vector<std::string> prefix = {});

  // Waits until the link port accepts a connection; returns the time since the start.
  // Throws when it does not within `timeout` or the program ends first.
  std::chrono::nanoseconds wait_until_listening(std::chrono::milliseconds timeout);

  // The program's own process (under a tracer, the tracer's child).
  pid_t pid() const;

  // Ends it with SIGTERM, as a session ending would; waits for it and for a tracer in front.
  void stop();

  const std::filesystem::path& folder() const { return dir_.path(); }
  std::filesystem::path output_file() const { return dir_.path() / "output.txt"; }

 private:
  tallisk::test::temp_dir dir_;
  std::vector<std::string> environment_;
  std::unique_ptr<tallisk::test::child_process> process_;
  bool traced_ = false;
  std::chrono::steady_clock::time_point started_;
};

}  // namespace tallisk::bench
