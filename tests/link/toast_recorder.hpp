#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

#include "platform/toast.hpp"

namespace tallisk::test {

// The toasts handed to show_toast by the real show_notification, in order. Linking
// toast_recorder.cpp in place of the desktop's show_toast makes every notification the
// program shows observable to a test.
std::vector<toast> recorded_toasts();
void forget_recorded_toasts();

// All toasts recorded once there are at least `count`, or as many as there are after
// `timeout`.
std::vector<toast> wait_for_toasts(std::size_t count,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(5));

}  // namespace tallisk::test
