#include "platform/process/closed_output.hpp"

namespace tallisk {

// Windows has no broken-pipe signal: the write just fails.
void survive_closed_output() {}

}  // namespace tallisk
