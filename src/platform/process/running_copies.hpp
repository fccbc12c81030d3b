#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tallisk {

struct ended_copies {
  std::size_t ended = 0;
  // The copies that could not be ended, and why.
  std::vector<std::string> problems;
};

// Ends every other running process of this program file, of any user where the rights
// allow, and waits (a few seconds at most) until each is gone, so that the file can be
// replaced or removed. Ending one is the same as its Quit: Tallisk keeps nothing that
// quitting would save.
ended_copies end_other_running_copies();

}  // namespace tallisk
