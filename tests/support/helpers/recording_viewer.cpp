#include "support/helpers/recording_viewer.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tallisk::test {

namespace fs = std::filesystem;

recording_viewer::recording_viewer(int exit_status) {
  const fs::path program = dir_.path() / "xdg-open";
  // `ls` inherits what the shell inherited (dash keeps its script's descriptor close-on-exec);
  // the listing is renamed into place only once it is whole.
  std::ofstream(program) << "#!/bin/sh\n"
                            "printf '%s\\n' \"$@\" > '"
                         << (dir_.path() / "arguments").string()
                         << "'\n"
                            "ls -ln /proc/self/fd/ > '"
                         << (dir_.path() / "fds.part").string() << "'\nmv '"
                         << (dir_.path() / "fds.part").string() << "' '"
                         << (dir_.path() / "fds").string() << "'\nexit " << exit_status << "\n";
  fs::permissions(program, fs::perms::owner_all);
}

std::string recording_viewer::path_entry() const {
  const char* path = std::getenv("PATH");
  return "PATH=" + dir_.path().string() + ":" + (path ? path : "/usr/bin:/bin");
}

std::optional<std::map<int, std::string>> recording_viewer::inherited() const {
  std::ifstream listing(dir_.path() / "fds");
  if (!listing) return std::nullopt;
  std::map<int, std::string> fds;
  // Lines as "lrwx------ 1 1000 1000 64 Dec 16 19:50 3 -> socket:[123]".
  for (std::string line; std::getline(listing, line);) {
    const auto arrow = line.find(" -> ");
    if (arrow == std::string::npos) continue;
    const auto number_start = line.rfind(' ', arrow - 1) + 1;
    const int fd = std::stoi(line.substr(number_start, arrow - number_start));
    const std::string target = line.substr(arrow + 4);
    // The directory `ls` itself opened to list /proc/self/fd.
    if (target.starts_with("/proc/") && target.ends_with("/fd")) continue;
    fds.emplace(fd, target);
  }
  return fds;
}

std::string listed(const std::map<int, std::string>& fds) {
  std::ostringstream out;
  for (const auto& [fd, target] : fds) out << fd << " -> " << target << "\n";
  return out.str();
}

std::string recording_viewer::arguments() const { return read_file(dir_.path() / "arguments"); }

}  // namespace tallisk::test
