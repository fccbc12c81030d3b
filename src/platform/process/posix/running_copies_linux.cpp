#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/process/running_copies.hpp"

namespace tallisk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// How long one copy is given to be gone once asked.
constexpr auto gone_within = 5s;

bool is_process_id(const std::string& name) {
  return !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
}

// Gone, or ended and waiting only for its parent to take note (a zombie).
bool gone(pid_t process) {
  if (kill(process, 0) != 0 && errno == ESRCH) return true;
  std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
  const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const auto name_end = line.rfind(')');
  return name_end != std::string::npos && line.compare(name_end, 3, ") Z") == 0;
}

}  // namespace

ended_copies end_other_running_copies() {
  ended_copies result;
  std::error_code error;
  const fs::path own = fs::read_symlink("/proc/self/exe", error);
  if (error) {
    result.problems.push_back("cannot name this program file: " + error.message());
    return result;
  }
  std::vector<pid_t> asked;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (!is_process_id(name)) continue;
    const auto process = static_cast<pid_t>(std::stol(name));
    // Another user's process cannot be read without the rights to end it anyway; a program
    // file replaced since it started ends in " (deleted)" and is another file.
    std::error_code unreadable;
    if (process == getpid() || fs::read_symlink(entry.path() / "exe", unreadable) != own) continue;
    // SIGTERM is Tallisk's Quit.
    if (kill(process, SIGTERM) != 0) {
      if (errno != ESRCH)
        result.problems.push_back("process " + name + " cannot be ended: " + std::strerror(errno));
      continue;
    }
    asked.push_back(process);
  }
  if (error) result.problems.push_back("cannot list the running programs: " + error.message());
  const auto deadline = std::chrono::steady_clock::now() + gone_within;
  for (const pid_t process : asked) {
    while (!gone(process) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(20ms);
    if (gone(process))
      ++result.ended;
    else
      result.problems.push_back("process " + std::to_string(process) + " did not end");
  }
  return result;
}

}  // namespace tallisk
