#include <csignal>
#include <cstdlib>

#include "platform/signals.hpp"

namespace tallisk {
namespace {

extern "C" void quit_on_signal(int) { std::_Exit(0); }

}  // namespace

void quit_on_signals() {
  std::signal(SIGINT, quit_on_signal);
  std::signal(SIGTERM, quit_on_signal);
  // Standard output may be a pipe whose reader has gone: a notification's error line must
  // then fail quietly instead of ending the program.
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace tallisk
