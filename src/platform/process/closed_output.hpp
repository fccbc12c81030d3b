#pragma once

namespace tallisk {

// Writing to a standard stream whose reader has gone (a closed pipe) fails quietly instead
// of ending the process, as it does by default on POSIX systems.
void survive_closed_output();

}  // namespace tallisk
