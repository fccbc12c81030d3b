#include "link/refusal_log.hpp"

#include <utility>

#include "log/log.hpp"

namespace tallisk {
namespace {

// The kind under which refusals of kinds beyond the bound are counted.
constexpr std::string_view other_kinds = "other kinds (too many kinds at once to tell apart)";

}  // namespace

refusal_log::refusal_log(std::function<void(std::string_view)> write_line,
                         std::function<clock::time_point()> now)
    : write_line_(std::move(write_line)), now_(std::move(now)) {}

void refusal_log::refused(const std::string& kind, std::string_view line) {
  std::lock_guard lock(mutex_);
  const clock::time_point now = now_();
  say_ended_minutes_locked(now);
  // The last free place goes to the shared count, so that it can always be made.
  std::string key = kind;
  if (!bursts_.contains(key) && bursts_.size() + 1 >= max_kinds) key = other_kinds;
  auto [found, is_new] = bursts_.try_emplace(std::move(key), burst{now, 0});
  if (!is_new) {
    ++found->second.more;
    return;
  }
  write_line_(line);
}

void refusal_log::say_ended_minutes() {
  std::lock_guard lock(mutex_);
  say_ended_minutes_locked(now_());
}

void refusal_log::say_ended_minutes_locked(clock::time_point now) {
  for (auto it = bursts_.begin(); it != bursts_.end();) {
    burst& b = it->second;
    if (now - b.minute_began < interval) {
      ++it;
      continue;
    }
    if (b.more == 0) {
      it = bursts_.erase(it);
      continue;
    }
    write_line_("... and " + std::to_string(b.more) + " more refusals of " + it->first +
                " in the last minute");
    b = burst{now, 0};
    ++it;
  }
}

refusal_log& link_refusals() {
  static refusal_log log([](std::string_view line) { log_line(line); });
  return log;
}

}  // namespace tallisk
