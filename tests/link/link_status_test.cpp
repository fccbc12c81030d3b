#include "link/link_status.hpp"

#include <gtest/gtest.h>

namespace tallisk {
namespace {

TEST(link_status, status_line_counts_pages_and_tells_a_held_port) {
  const struct {
    link_status::state state;
    const char* line;
  } cases[] = {
      {{.connected_pages = 0}, "No page connected"},
      {{.connected_pages = 1}, "1 page connected"},
      {{.connected_pages = 3}, "3 pages connected"},
      {{.connected_pages = 0, .not_listening = listen_failure::port_in_use},
       "Not serving pages: port 8765 is in use"},
  };
  for (const auto& c : cases) EXPECT_EQ(status_line(c.state), c.line);
}

TEST(link_status, tells_its_watcher_of_each_change_and_only_of_changes) {
  link_status status;
  int changes = 0;
  status.on_change([&] { ++changes; });
  status.set_connected_pages(2);
  status.set_connected_pages(2);
  status.set_not_listening(listen_failure::port_in_use);
  status.set_not_listening(listen_failure::port_in_use);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(status.now().connected_pages, 2u);
  EXPECT_EQ(status.now().not_listening, listen_failure::port_in_use);
}

}  // namespace
}  // namespace tallisk
