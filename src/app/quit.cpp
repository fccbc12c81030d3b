#include "app/quit.hpp"

#include <cstdlib>

namespace tallisk {

void quit_app() {
  // No destructors and no flushing: connections simply drop, the threads simply stop.
  std::_Exit(0);
}

}  // namespace tallisk
