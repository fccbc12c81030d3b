#pragma once

#include <chrono>
#include <thread>

namespace tallisk::test {

// Checks `condition` every 20 ms until it holds or `timeout` passes; returns its last value.
// For waiting on another process, never for asserting how long something took.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace tallisk::test
