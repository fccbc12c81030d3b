// Bursts of refusals in the log: the first of a kind in full, then one count per minute, on
// a clock the test moves, so a flood cannot push the start lines out of the log.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "link/refusal_log.hpp"

namespace tallisk {
namespace {

using namespace std::chrono_literals;

class refusal_log_test : public testing::Test {
 protected:
  void advance(refusal_log::clock::duration by) { now += by; }
  void knock(const std::string& kind, int times) {
    for (int i = 0; i < times; ++i) refusals.refused(kind, "refused " + kind);
  }
  std::vector<std::string> taken() { return std::exchange(lines, {}); }

  std::vector<std::string> lines;
  refusal_log::clock::time_point now{};
  refusal_log refusals{[this](std::string_view line) { lines.emplace_back(line); },
                       [this] { return now; }};
};

TEST_F(refusal_log_test, a_burst_is_its_first_line_then_one_count_per_minute) {
  knock("the origin 'x'", 19000);
  EXPECT_EQ(taken(), std::vector<std::string>{"refused the origin 'x'"});

  advance(59s);
  refusals.say_ended_minutes();
  EXPECT_EQ(taken(), std::vector<std::string>{}) << "the minute has not ended";

  advance(1s);
  refusals.say_ended_minutes();
  EXPECT_EQ(taken(), std::vector<std::string>{
                         "... and 18999 more refusals of the origin 'x' in the last minute"});

  // Still knocking: counted on, no new first line.
  knock("the origin 'x'", 5);
  advance(60s);
  knock("the origin 'x'", 1);  // a refusal after the minute says the minute first
  EXPECT_EQ(taken(), std::vector<std::string>{
                         "... and 5 more refusals of the origin 'x' in the last minute"});

  // A quiet minute after the last count ends the burst: the next knock has its own line.
  advance(60s);
  refusals.say_ended_minutes();
  EXPECT_EQ(taken(), std::vector<std::string>{
                         "... and 1 more refusals of the origin 'x' in the last minute"});
  advance(60s);
  refusals.say_ended_minutes();
  EXPECT_EQ(taken(), std::vector<std::string>{});
  knock("the origin 'x'", 1);
  EXPECT_EQ(taken(), std::vector<std::string>{"refused the origin 'x'"});
}

TEST_F(refusal_log_test, a_lone_refusal_is_one_line_and_no_count) {
  knock("the origin 'x'", 1);
  advance(5min);
  refusals.say_ended_minutes();
  EXPECT_EQ(taken(), std::vector<std::string>{"refused the origin 'x'"});
}

TEST_F(refusal_log_test, kinds_are_counted_apart) {
  knock("the origin 'a'", 3);
  knock("another user (uid 65534)", 2);
  knock("the origin 'a'", 1);
  advance(1min);
  refusals.say_ended_minutes();
  EXPECT_EQ(taken(), (std::vector<std::string>{
                         "refused the origin 'a'",
                         "refused another user (uid 65534)",
                         "... and 1 more refusals of another user (uid 65534) in the last minute",
                         "... and 3 more refusals of the origin 'a' in the last minute",
                     }));
}

TEST_F(refusal_log_test, a_new_kind_for_each_knock_cannot_flood_the_log_either) {
  for (int i = 0; i < 10000; ++i) knock("the origin 'http://" + std::to_string(i) + "'", 1);
  const std::vector<std::string> first = taken();
  ASSERT_EQ(first.size(), refusal_log::max_kinds);
  EXPECT_EQ(first.front(), "refused the origin 'http://0'");
  EXPECT_EQ(first.back(),
            "refused the origin 'http://" + std::to_string(refusal_log::max_kinds - 1) + "'");
  advance(1min);
  refusals.say_ended_minutes();
  const std::vector<std::string> counts = taken();
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_EQ(counts[0], "... and " + std::to_string(10000 - refusal_log::max_kinds) +
                           " more refusals of other kinds (too many kinds at once to tell "
                           "apart) in the last minute");
}

}  // namespace
}  // namespace tallisk
