#include <csignal>

#include "platform/process/closed_output.hpp"

namespace tallisk {

void survive_closed_output() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace tallisk
