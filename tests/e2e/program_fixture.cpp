#include "e2e/program_fixture.hpp"

#include <fstream>
#include <iterator>

namespace tallisk::test {

installed_program::installed_program() {
  std::filesystem::copy_file(TALLISK_EXECUTABLE, executable());
}

std::unique_ptr<child_process> installed_program::start(std::vector<std::string> environment,
                                                        std::vector<std::string> prefix,
                                                        std::vector<std::string> arguments) const {
  child_options options;
  options.environment = std::move(environment);
  for (const char* name : {"DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY"}) {
    bool given = false;
    for (const auto& entry : options.environment)
      given |= entry.rfind(std::string(name) + "=", 0) == 0;
    if (!given) options.unset.push_back(name);
  }
  // Its own settings and runtime folders, so that nothing of the test machine's user leaks in.
  options.environment.push_back("XDG_CONFIG_HOME=" + (folder() / "config").string());
  options.environment.push_back("XDG_STATE_HOME=" + (folder() / "state").string());
  options.working_directory = "/";
  options.stdout_file = stdout_file();
  options.stderr_file = stderr_file();
  prefix.push_back(executable().string());
  prefix.insert(prefix.end(), arguments.begin(), arguments.end());
  return std::make_unique<child_process>(std::move(prefix), std::move(options));
}

std::string installed_program::read_stdout() const { return read_file(stdout_file()); }
std::string installed_program::read_stderr() const { return read_file(stderr_file()); }
std::string installed_program::read_log() const { return read_file(log_file()); }

}  // namespace tallisk::test
