// The link server against real WebSocket clients on loopback: who gets in, what a page's
// messages do, and that no misbehaving peer disturbs the others.
#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <string>
#include <vector>

#include "link/missing_browser_warning.hpp"
#include "link/ws_server.hpp"
#include "support/doubles/recording_toast.hpp"
#include "support/helpers/captured_log.hpp"
#include "support/helpers/eventually.hpp"
#include "support/helpers/expected_texts.hpp"
#include "support/peers/link_server.hpp"
#include "support/peers/ws_test_client.hpp"

namespace tallisk::test {
namespace {

namespace asio = boost::asio;

const std::string part_message = expected_check_and_insert("AB-123");

class link_server_test : public ::testing::Test {
 protected:
  void SetUp() override { forget_recorded_toasts(); }

  // An open page that will be used to show the server still serves.
  ws_test_client open_page(link_server& server, std::string_view target = "/") {
    ws_test_client page;
    EXPECT_EQ(page.connect(server.port(), page_origin, target), 101u);
    return page;
  }

  void expect_still_serving(link_server& server, ws_test_client& page) {
    server.queue(part_message);
    EXPECT_EQ(page.receive(), part_message);
    const std::size_t before = server.status().connected_pages;
    ws_test_client newcomer = open_page(server);
    // A page has its answer a moment before the server counts it among the connected ones.
    EXPECT_TRUE(eventually([&] { return server.status().connected_pages > before; }));
    server.queue("second");
    EXPECT_EQ(newcomer.receive(), "second");
  }
};

TEST_F(link_server_test, admits_only_origins_in_the_list_character_for_character) {
  link_server server;
  for (const std::string& origin : {page_origin, other_page_origin}) {
    ws_test_client page;
    EXPECT_EQ(page.connect(server.port(), origin), 101u) << origin;
  }

  const std::vector<std::optional<std::string>> refused = {
      std::nullopt,                           // no Origin header at all
      "http://vemora.com",                    // other scheme
      "https://vemora.com:8443",              // other port
      "https://Vemora.com",                   // other case
      "https://vemora.com/",                  // trailing slash
      "https://vemora.co",                    // a prefix of an allowed origin
      "https://vemora.com.attacker.example",  // an allowed origin as a prefix
      "null",                                 // file: and sandboxed pages
      "",
  };
  for (const auto& origin : refused) {
    ws_test_client page;
    EXPECT_EQ(page.connect(server.port(), origin), 403u) << origin.value_or("(none)");
  }

  // Two Origin headers, one allowed: not a request a browser makes.
  raw_client twice(server.port());
  twice.write(
      "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
      "Origin: https://evil.example\r\nOrigin: " +
      page_origin + "\r\n\r\n");
  EXPECT_TRUE(twice.read_until_closed().value_or("").starts_with("HTTP/1.1 403"));

  // No refused client ever entered connected_clients: with nobody admitted left, a message
  // finds no page and brings the warning.
  server.queue(part_message);
  auto toasts = wait_for_toasts(1);
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0].title, missing_browser_title);
}

// A flood of refused pages cannot flush the log: one line for the burst, the rest counted.
TEST_F(link_server_test, a_burst_of_refused_pages_is_one_line_in_the_log) {
  link_server server;
  captured_log log;
  const std::string origin = "https://burst.example";
  for (int i = 0; i < 100; ++i) {
    ws_test_client page;
    ASSERT_EQ(page.connect(server.port(), origin), 403u);
  }
  EXPECT_EQ(log.lines_with("burst.example"),
            std::vector<std::string>{"Tallisk: refused a page with the origin '" + origin +
                                     "': not in allowed_origins"});
  ws_test_client page = open_page(server);
  expect_still_serving(server, page);
}

TEST_F(link_server_test, serves_every_path_alike) {
  link_server server;
  std::vector<ws_test_client> pages;
  pages.reserve(4);
  for (std::string_view target : {"/", "/link", "/a/b/c?page=2&x=%20", "/%E2%9C%93"})
    pages.push_back(open_page(server, target));
  // A page has its answer a moment before the server counts it among the connected ones.
  ASSERT_TRUE(eventually([&] { return server.status().connected_pages == pages.size(); }));
  server.queue(part_message);
  for (auto& page : pages) EXPECT_EQ(page.receive(), part_message);
}

TEST_F(link_server_test, refuses_what_is_not_a_websocket_request_without_disturbing_pages) {
  link_server server;
  ws_test_client page = open_page(server);

  struct refusal {
    std::string request;
    std::string answer;
  };
  const std::vector<refusal> refusals = {
      {"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: " + page_origin + "\r\n\r\n", "HTTP/1.1 426"},
      {"HELLO THERE\r\n\r\n", "HTTP/1.1 400"},
      {"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
       "Sec-WebSocket-Version: 13\r\nOrigin: " +
           page_origin + "\r\n\r\n",
       "HTTP/1.1 400"},  // no Sec-WebSocket-Key
      {"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Padding: " + std::string(20'000, 'x') + "\r\n\r\n",
       "HTTP/1.1 400"},  // a header block larger than any browser's
      {"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000000000\r\n\r\n",
       "HTTP/1.1 400"},  // a body an upgrade request cannot have
  };
  for (const auto& [request, answer] : refusals) {
    raw_client peer(server.port());
    peer.write(request);
    EXPECT_TRUE(peer.read_until_closed().value_or("").starts_with(answer)) << request.substr(0, 40);
  }
  // A peer that connects and says nothing, or goes half-way, keeps no one waiting.
  raw_client silent(server.port());
  raw_client half(server.port());
  half.write("GET / HTTP/1.1\r\nHost: 12");

  expect_still_serving(server, page);
}

TEST_F(link_server_test, a_bad_or_oversized_frame_closes_only_its_own_connection) {
  ws_limits limits;
  link_server server({.allowed_origins = {page_origin}}, limits);
  ws_test_client page = open_page(server);

  struct bad_frame {
    const char* what;
    std::string bytes;
    std::uint16_t close_code;
  };
  const std::vector<bad_frame> bad_frames = {
      {"a reserved opcode", client_frame(0x83, "x"), 1002},
      {"a frame without a mask", client_frame(0x81, "{}", false), 1002},
      {"reserved bits without an extension", client_frame(0xC1, "{}"), 1002},
      {"text that is not UTF-8", client_frame(0x81, "\xC3\x28"), 1007},
      {"a header claiming 1 TiB", client_frame(0x82, "{", true, 1ull << 40), 1009},
  };
  for (const auto& frame : bad_frames) {
    raw_client peer(server.port());
    ASSERT_TRUE(peer.upgrade(page_origin).starts_with("HTTP/1.1 101")) << frame.what;
    peer.write(frame.bytes);
    auto answer = peer.read_until_closed();
    ASSERT_TRUE(answer) << frame.what << ": still open";
    // The close frame the server sends first: opcode 8, then the status code.
    ASSERT_GE(answer->size(), 4u) << frame.what;
    EXPECT_EQ(static_cast<unsigned char>((*answer)[0]), 0x88) << frame.what;
    EXPECT_EQ(
        (static_cast<unsigned char>((*answer)[2]) << 8) | static_cast<unsigned char>((*answer)[3]),
        frame.close_code)
        << frame.what;
  }

  // The largest message accepted, and one byte more.
  const std::string head = R"({"action": "show_notification", "title": "big", "msg": ")";
  auto request_of_size = [&](std::size_t size) {
    return head + std::string(size - head.size() - 2, 'm') + "\"}";
  };
  ws_test_client big = open_page(server);
  big.send(request_of_size(limits.max_message_size));
  ASSERT_EQ(wait_for_toasts(1).size(), 1u);
  EXPECT_EQ(recorded_toasts()[0].body.size(), limits.max_message_size - head.size() - 2);
  big.send(request_of_size(limits.max_message_size + 1));
  EXPECT_FALSE(big.receive());
  EXPECT_EQ(big.close_code(), 1009);

  expect_still_serving(server, page);
}

TEST_F(link_server_test, shows_a_pages_notification_requests_one_by_one_in_order) {
  link_server server;
  ws_test_client page = open_page(server);
  std::vector<std::string> titles;
  for (int i = 1; i <= 10; ++i) {
    titles.push_back(std::string("T").append(std::to_string(i)));
    std::string request = R"({"action": "show_notification", "title": ")" + titles.back() +
                          R"(", "msg": "M)" + std::to_string(i) + R"(", "is_error": )" +
                          (i % 3 == 0 ? "true" : "false") + "}";
    page.send(request, /*binary=*/i % 2 == 0);
    // Messages to be ignored leave no trace and do not end the connection: the program's
    // own message sent back counts as one.
    page.send(i % 2 ? "not json" : expected_check_and_insert("X"));
  }
  auto toasts = wait_for_toasts(10);
  ASSERT_EQ(toasts.size(), 10u);
  for (int i = 1; i <= 10; ++i) {
    const toast& shown = toasts[static_cast<std::size_t>(i - 1)];
    EXPECT_EQ(shown.app_id, "Tallisk");
    EXPECT_EQ(shown.title, titles[static_cast<std::size_t>(i - 1)]);
    EXPECT_EQ(shown.body, "M" + std::to_string(i));
    EXPECT_EQ(shown.is_error, i % 3 == 0);
  }
  expect_still_serving(server, page);
}

TEST_F(link_server_test, listens_on_the_ipv4_loopback_address_only) {
  link_server server;
  EXPECT_TRUE(accepts_connections(asio::ip::address_v4::loopback(), server.port()));
  EXPECT_FALSE(accepts_connections(asio::ip::address_v6::loopback(), server.port()));
  // Another loopback address: shows the server is not bound to every address.
  EXPECT_FALSE(accepts_connections(asio::ip::make_address("127.0.0.2"), server.port()));
}

TEST_F(link_server_test,
       a_second_copy_on_the_same_port_says_so_once_drops_its_queue_and_the_first_serves_on) {
  link_server first;
  ws_test_client page = open_page(first);

  message_queue second_queue;
  connection_set second_clients;
  link_status second_status;
  allowed_origins_setting setting;
  std::stop_source stop;
  auto second = std::async(std::launch::async, [&] {
    run_ws_server({asio::ip::address_v4::loopback(), first.port()}, second_clients, second_queue,
                  setting, second_status, {}, stop.get_token());
  });
  ASSERT_TRUE(
      eventually([&] { return second_status.now().not_listening == listen_failure::port_in_use; }));

  // What its clipboard thread would queue keeps being taken away, so the queue stays small
  // however much is copied.
  for (int i = 0; i < 50; ++i) {
    for (int j = 0; j < 20; ++j) second_queue.put(std::string(part_message));
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(eventually([&] { return second_queue.size() == 0; }))
      << second_queue.size() << " texts pile up";

  stop.request_stop();
  ASSERT_EQ(second.wait_for(10s), std::future_status::ready);
  EXPECT_NO_THROW(second.get());

  // One notification for the user, not one per dropped code.
  const auto toasts = recorded_toasts();
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0].title, "Tallisk: already running");
  // Whose program it is (this test's own, or one Wine cannot name) is tested with the lookup.
  EXPECT_TRUE(toasts[0].body.starts_with("Port 8765 is held by ")) << toasts[0].body;
  EXPECT_EQ(second_status.now().connected_pages, 0u);

  expect_still_serving(first, page);
  EXPECT_EQ(first.status().not_listening, listen_failure::none);
}

TEST_F(link_server_test, a_failure_to_listen_other_than_a_held_port_is_told_as_well) {
  // An address this computer does not have (TEST-NET-1): the system refuses the bind.
  const asio::ip::tcp::endpoint absent(asio::ip::make_address("192.0.2.1"), 8765);
  captured_log log;
  message_queue queue;
  connection_set clients;
  link_status status;
  std::stop_source stop;
  auto server = std::async(std::launch::async, [&] {
    run_ws_server(absent, clients, queue, {}, status, {}, stop.get_token());
  });
  ASSERT_TRUE(eventually([&] { return status.now().not_listening != listen_failure::none; }));
  EXPECT_EQ(status.now().not_listening, listen_failure::address_unavailable);
  queue.put(std::string(part_message));
  EXPECT_TRUE(eventually([&] { return queue.size() == 0; })) << "the queue is not taken";
  stop.request_stop();
  ASSERT_EQ(server.wait_for(10s), std::future_status::ready);

  const std::string body =
      describe_listen_failure(listen_failure::address_unavailable, "", "").body;
  const auto toasts = recorded_toasts();
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0].title, "Tallisk: not serving pages");
  EXPECT_EQ(toasts[0].body, body);
  EXPECT_TRUE(toasts[0].is_error);
  const auto lines = log.lines_with("the link server cannot listen on 192.0.2.1:8765: ");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(body), std::string::npos) << lines[0];
}

TEST_F(link_server_test, the_link_status_counts_the_pages_as_they_come_and_go) {
  link_server server;
  EXPECT_EQ(server.status().connected_pages, 0u);
  std::optional<ws_test_client> first = open_page(server);
  ASSERT_TRUE(eventually([&] { return server.status().connected_pages == 1; }));
  {
    ws_test_client second = open_page(server);
    ASSERT_TRUE(eventually([&] { return server.status().connected_pages == 2; }));
  }
  EXPECT_TRUE(eventually([&] { return server.status().connected_pages == 1; }));
  first.reset();
  EXPECT_TRUE(eventually([&] { return server.status().connected_pages == 0; }));
  EXPECT_EQ(server.status().not_listening, listen_failure::none);
}

TEST_F(link_server_test, a_page_that_stops_answering_is_closed_after_the_idle_timeout) {
  ws_limits limits;
  limits.idle_timeout = 1s;
  link_server server({.allowed_origins = {page_origin}}, limits);

  raw_client vanished(server.port());
  ASSERT_TRUE(vanished.upgrade(page_origin).starts_with("HTTP/1.1 101"));
  auto last_words = vanished.read_until_closed(5s);
  ASSERT_TRUE(last_words) << "a page that never answers is kept open";
  // It was pinged before being given up.
  EXPECT_TRUE(last_words->starts_with(std::string_view("\x89\x00", 2)));

  // A live page answers the pings (Beast does, while it reads) and stays.
  ws_test_client live = open_page(server);
  EXPECT_FALSE(live.receive(2500ms));
  EXPECT_EQ(live.last_error(), boost::beast::error::timeout);
}

TEST_F(link_server_test, a_settings_file_that_was_not_used_is_reported_once_listening) {
  link_server server({{page_origin}, {"/home/a/.config/tallisk/tallisk.conf:3: 'x' is wrong"}});
  auto toasts = wait_for_toasts(1);
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0].title, settings_file_problem_title);
  EXPECT_NE(toasts[0].body.find("tallisk.conf:3: 'x' is wrong"), std::string::npos);
  EXPECT_NE(toasts[0].body.find("https://vemora.com"), std::string::npos);
}

}  // namespace
}  // namespace tallisk::test
