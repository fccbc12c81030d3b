#include "link/message_queue.hpp"

namespace tallisk {

void message_queue::put(std::string text) {
  std::lock_guard lock(mutex_);
  texts_.push_back(std::move(text));
}

std::size_t message_queue::size() const {
  std::lock_guard lock(mutex_);
  return texts_.size();
}

std::optional<std::string> message_queue::try_take() {
  std::lock_guard lock(mutex_);
  if (texts_.empty()) return std::nullopt;
  std::string text = std::move(texts_.front());
  texts_.pop_front();
  return text;
}

}  // namespace tallisk
