#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

#include "platform/toast/toast.hpp"

namespace tallisk::test {

// The test double of show_toast (target tallisk_recording_toast): it shows nothing and
// records, in order, every toast the real show_notification hands it, so a test sees
// exactly what the program would have shown.
std::vector<toast> recorded_toasts();
void forget_recorded_toasts();

// All toasts recorded once there are at least `count`, or as many as there are after
// `timeout`.
std::vector<toast> wait_for_toasts(std::size_t count,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(5));

}  // namespace tallisk::test
