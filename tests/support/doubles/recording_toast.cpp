#include "support/doubles/recording_toast.hpp"

#include <condition_variable>
#include <mutex>

namespace tallisk {
namespace {

std::mutex mutex;
std::condition_variable recorded;
std::vector<toast> toasts;

}  // namespace

void show_toast(const toast& toast) {
  std::lock_guard lock(mutex);
  toasts.push_back(toast);
  recorded.notify_all();
}

namespace test {

std::vector<toast> recorded_toasts() {
  std::lock_guard lock(mutex);
  return toasts;
}

void forget_recorded_toasts() {
  std::lock_guard lock(mutex);
  toasts.clear();
}

std::vector<toast> wait_for_toasts(std::size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex);
  recorded.wait_for(lock, timeout, [&] { return toasts.size() >= count; });
  return toasts;
}

}  // namespace test
}  // namespace tallisk
