#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace tallisk {

// The log's lines about refused connections, kept to a few whatever knocks. The first
// refusal of a kind gets its own line; later ones of that kind are counted, and each minute
// that saw some says how many in one line ("... and 19000 more refusals of the origin 'x'
// in the last minute"). A kind is written again in full once a whole minute passed without
// it. So a flood of refused pages or of another user's programs cannot rotate the start
// lines (version, settings) out of the log, and the user still sees who knocks.
//
// Beyond `max_kinds` kinds at once, further kinds share one count, so that a page sending a
// new origin each time cannot flood it either. Thread-safe.
class refusal_log {
 public:
  using clock = std::chrono::steady_clock;
  static constexpr std::chrono::minutes interval{1};
  static constexpr std::size_t max_kinds = 16;

  explicit refusal_log(std::function<void(std::string_view)> write_line,
                       std::function<clock::time_point()> now = clock::now);

  // A refusal of `kind` ("the origin 'x'", shown after "refusals of"), whose own line is
  // `line`. Any minute that has ended by now is said first.
  void refused(const std::string& kind, std::string_view line);

  // Says the counts of the minutes that have ended, and forgets the kinds quiet for one.
  void say_ended_minutes();

 private:
  struct burst {
    clock::time_point minute_began;
    std::size_t more = 0;  // refusals in this minute after its line
  };
  void say_ended_minutes_locked(clock::time_point now);

  std::function<void(std::string_view)> write_line_;
  std::function<clock::time_point()> now_;
  std::mutex mutex_;
  std::map<std::string, burst> bursts_;
};

// The one refusal log of the link, writing to the program's log.
refusal_log& link_refusals();

}  // namespace tallisk
