// When another program holds the link's port, the log says whose: this user's (another
// copy, most likely) or another user's (whose server the pages may be talking to). Holds
// 127.0.0.1:8765 itself: it takes turns with the other tests of the real port.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

#include "link/port_holder.hpp"
#include "link/ws_server.hpp"
#include "support/doubles/recording_toast.hpp"
#include "support/helpers/captured_log.hpp"
#include "support/helpers/eventually.hpp"
#include "support/helpers/other_user.hpp"
#include "support/peers/tcp_peer_process.hpp"

namespace tallisk::test {
namespace {

TEST(port_holder, the_log_says_whose_program_holds_the_link_port) {
  if (!can_run_as_other_user()) GTEST_SKIP() << "starting a program as nobody needs root";
  // Nothing is shown here; the server would show through the recording double.
  forget_recorded_toasts();
  const struct {
    std::optional<peer_user> holder;
    const char* address;
    std::string words;
  } cases[] = {
      {peer_user::this_user, "127.0.0.1", "held by another of your programs"},
      {peer_user::other_user, "127.0.0.1",
       "held by a program of another user: your pages may be talking to it"},
      // Every address of the port is held as well.
      {peer_user::other_user, "0.0.0.0",
       "held by a program of another user: your pages may be talking to it"},
      // Nothing listens: nothing to say who.
      {std::nullopt, "", "held by a program Tallisk cannot identify"},
  };
  for (const auto& held : cases) {
    std::optional<tcp_peer_process> holder;
    if (held.holder)
      holder.emplace(*held.holder, "listen", held.address, ws_link_endpoint().port());
    EXPECT_EQ(describe_port_holder(ws_link_endpoint()), held.words) << held.address;
    if (!held.holder) continue;

    captured_log log;
    connection_set connected_clients;
    message_queue message_queue;
    link_status status;
    std::stop_source stop;
    std::jthread server([&] {
      run_ws_server(ws_link_endpoint(), connected_clients, message_queue,
                    {.allowed_origins = {"https://vemora.com"}}, status, {}, stop.get_token());
    });
    ASSERT_TRUE(
        eventually([&] { return status.now().not_listening == listen_failure::port_in_use; }));
    stop.request_stop();
    server.join();
    const std::string body =
        describe_listen_failure(listen_failure::port_in_use, held.words, "").body;
    const auto stopped = log.lines_with("the link server cannot listen on 127.0.0.1:8765");
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_NE(stopped[0].find(body), std::string::npos) << stopped[0];
    EXPECT_NE(body.find(held.words), std::string::npos) << body;
    const auto shown = recorded_toasts();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().body, body);
  }
}

}  // namespace
}  // namespace tallisk::test
