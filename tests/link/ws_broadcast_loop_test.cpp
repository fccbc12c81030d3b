// The broadcast loop against real WebSocket pages: every page gets each message once, in
// queue order; no page holds the others up; with no page, the warning and nothing more.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "link/missing_browser_warning.hpp"
#include "support/doubles/recording_toast.hpp"
#include "support/helpers/eventually.hpp"
#include "support/helpers/expected_texts.hpp"
#include "support/peers/link_server.hpp"
#include "support/peers/ws_test_client.hpp"

namespace tallisk::test {
namespace {

class broadcast_loop_test : public ::testing::Test {
 protected:
  void SetUp() override { forget_recorded_toasts(); }

  std::vector<ws_test_client> open_pages(link_server& server, int count) {
    std::vector<ws_test_client> pages(static_cast<std::size_t>(count));
    for (auto& page : pages) EXPECT_EQ(page.connect(server.port(), page_origin), 101u);
    // A page has its answer a moment before the server counts it among the connected ones.
    EXPECT_TRUE(eventually([&] { return server.status().connected_pages == pages.size(); }));
    return pages;
  }
};

TEST_F(broadcast_loop_test, every_connected_page_receives_the_same_text_once) {
  link_server server;
  auto pages = open_pages(server, 3);
  server.queue(expected_check_and_insert("AB-123"));
  for (auto& page : pages) {
    EXPECT_EQ(page.receive(), expected_check_and_insert("AB-123"));
    EXPECT_TRUE(page.last_was_text());
  }

  // One page closes properly; the two left get the next message, and only it.
  pages[0].close();
  server.queue(expected_check_and_insert("CD-456"));
  for (std::size_t i = 1; i < pages.size(); ++i)
    EXPECT_EQ(pages[i].receive(), expected_check_and_insert("CD-456"));
  EXPECT_TRUE(recorded_toasts().empty());
}

TEST_F(broadcast_loop_test, a_page_gone_without_closing_does_not_stop_the_others) {
  link_server server;
  auto pages = open_pages(server, 3);
  pages[1].drop();
  for (std::string_view part : {"AB-123", "CD-456"}) {
    server.queue(expected_check_and_insert(part));
    EXPECT_EQ(pages[0].receive(), expected_check_and_insert(part));
    EXPECT_EQ(pages[2].receive(), expected_check_and_insert(part));
  }
  EXPECT_TRUE(recorded_toasts().empty());
}

TEST_F(broadcast_loop_test, queued_messages_leave_one_per_cycle_in_queue_order) {
  link_server server;
  auto pages = open_pages(server, 1);
  for (int i = 1; i <= 5; ++i) server.queue(expected_check_and_insert("PART-" + std::to_string(i)));

  std::vector<std::chrono::steady_clock::time_point> arrivals;
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(pages[0].receive(), expected_check_and_insert("PART-" + std::to_string(i)));
    arrivals.push_back(std::chrono::steady_clock::now());
  }
  // One message per 0.1 s cycle: five cannot arrive in much less than four cycles.
  EXPECT_GE(arrivals.back() - arrivals.front(), std::chrono::milliseconds(300));
}

TEST_F(broadcast_loop_test, with_no_page_each_message_brings_one_warning_and_is_dropped) {
  link_server server;
  for (std::string_view part : {"AB-1", "AB-2", "AB-3"})
    server.queue(expected_check_and_insert(part));

  auto toasts = wait_for_toasts(3);
  ASSERT_EQ(toasts.size(), 3u);
  for (const toast& warning : toasts) {
    EXPECT_EQ(warning.app_id, "Tallisk");
    EXPECT_EQ(warning.title, missing_browser_title);
    EXPECT_EQ(warning.body, missing_browser_body);
    EXPECT_TRUE(warning.is_error);
  }

  // A page that connects afterwards gets none of the dropped messages, only new ones.
  auto pages = open_pages(server, 1);
  server.queue(expected_check_and_insert("AB-4"));
  EXPECT_EQ(pages[0].receive(), expected_check_and_insert("AB-4"));
  EXPECT_EQ(recorded_toasts().size(), 3u);
}

TEST_F(broadcast_loop_test, a_page_that_never_reads_is_cut_off_after_the_send_timeout) {
  ws_limits limits;
  // Long enough for a reading page to take the big message, even in a sanitizer build, and
  // under Wine, whose loopback moves it far more slowly.
#ifdef _WIN32
  limits.send_timeout = 10s;
#else
  limits.send_timeout = 2s;
#endif
  link_server server({.allowed_origins = {page_origin}}, limits);
  auto pages = open_pages(server, 1);
  raw_client stalled(server.port());
  ASSERT_TRUE(stalled.upgrade(page_origin).starts_with("HTTP/1.1 101"));

  // Far more than the socket buffers hold, so the send to the stalled page cannot finish.
  const std::string big(8 * 1024 * 1024, 'x');
  server.queue(big);
  server.queue(expected_check_and_insert("AFTER-1"));
  EXPECT_TRUE(pages[0].receive(20s) == big) << pages[0].last_error().message();
  // Before the idle timeout (30 s) could have ended the stalled page's send.
  EXPECT_EQ(pages[0].receive(20s), expected_check_and_insert("AFTER-1"));
  EXPECT_TRUE(stalled.read_until_closed(10s)) << "the stalled page is still connected";
}

}  // namespace
}  // namespace tallisk::test
