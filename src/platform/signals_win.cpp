#include <csignal>
#include <cstdlib>

#include "platform/signals.hpp"

namespace tallisk {
namespace {

extern "C" void quit_on_signal(int) { std::_Exit(0); }

}  // namespace

void quit_on_signals() {
  // Ctrl-C in a console that started the program; Windows has no broken-pipe signal.
  std::signal(SIGINT, quit_on_signal);
  std::signal(SIGTERM, quit_on_signal);
}

}  // namespace tallisk
