#include "app/quit.hpp"

#include <csignal>
#include <cstdlib>

#include "platform/process/closed_output.hpp"

namespace tallisk {
namespace {

extern "C" void quit_on_signal(int) { std::_Exit(0); }

}  // namespace

void quit_app() {
  // No destructors and no flushing: connections simply drop, the threads simply stop.
  std::_Exit(0);
}

void quit_on_signals() {
  std::signal(SIGINT, quit_on_signal);
  std::signal(SIGTERM, quit_on_signal);
  // Standard output may be a pipe whose reader has gone: a notification's error line must
  // then fail quietly instead of ending the program.
  survive_closed_output();
}

}  // namespace tallisk
