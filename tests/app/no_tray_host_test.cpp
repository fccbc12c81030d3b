#include "app/no_tray_host.hpp"

#include <gtest/gtest.h>

namespace tallisk {
namespace {

TEST(no_tray_host_text, fills_the_log_path_into_the_whole_sentence) {
  const struct {
    file_path log_file;
    std::string body;
  } cases[] = {
      {"/home/a b/.local/state/tallisk/tallisk.log",
       "This desktop shows no tray icons, so Tallisk's menu cannot be opened; Tallisk keeps "
       "running. Its log is at /home/a b/.local/state/tallisk/tallisk.log."},
      // A path holding the placeholder's own text is filled in once, as it is.
      {"/tmp/{log_file}/x.log",
       "This desktop shows no tray icons, so Tallisk's menu cannot be opened; Tallisk keeps "
       "running. Its log is at /tmp/{log_file}/x.log."},
      {"",
       "This desktop shows no tray icons, so Tallisk's menu cannot be opened; Tallisk keeps "
       "running."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(no_tray_host_text(c.log_file), c.body) << c.log_file.string();
}

}  // namespace
}  // namespace tallisk
