#pragma once

#include <unistd.h>

#include <string>
#include <vector>

namespace tallisk::test {

// The user "nobody", whose programs stand for those of another user on a shared machine.
inline constexpr uid_t other_user_uid = 65534;

// Only root may start a program as another user.
inline bool can_run_as_other_user() { return geteuid() == 0; }

// `argv` run as nobody, with none of the test's groups: what it opens is another user's.
inline std::vector<std::string> as_other_user(std::vector<std::string> argv) {
  argv.insert(argv.begin(), {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
  return argv;
}

}  // namespace tallisk::test
