// Whose program holds a socket, as the system tells it: connections and listeners of this
// user and of another (nobody, started under setpriv), and sockets that do not exist.
#include <gtest/gtest.h>

#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "platform/socket_owner.hpp"
#include "support/other_user.hpp"
#include "support/tcp_peer_process.hpp"

namespace tallisk::test {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using verdict = socket_owner::verdict;

const auto loopback = asio::ip::address_v4::loopback();

std::string uid_text(uid_t uid) { return "uid " + std::to_string(uid); }

std::string verdict_name(verdict whose) {
  switch (whose) {
    case verdict::this_user: return "this user";
    case verdict::other_user: return "another user";
    case verdict::unknown: return "unknown";
    case verdict::no_owners_kept: return "no owners kept";
  }
  return "?";
}

class socket_owner_test : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!can_run_as_other_user()) GTEST_SKIP() << "starting a program as nobody needs root";
    listener_.open(tcp::v4());
    listener_.bind({loopback, 0});
    listener_.listen();
  }
  unsigned short port() const { return listener_.local_endpoint().port(); }

  asio::io_context io_;
  tcp::acceptor listener_{io_};
};

TEST_F(socket_owner_test, the_peer_of_an_accepted_connection_is_the_user_who_connected) {
  struct connecting_program {
    peer_user user;
    verdict expected;
    uid_t uid;
  };
  for (const auto& program : {connecting_program{peer_user::this_user, verdict::this_user, geteuid()},
                              connecting_program{peer_user::other_user, verdict::other_user, other_user_uid}}) {
    tcp_peer_process page(program.user, "connect", "127.0.0.1", port());
    tcp::socket accepted = listener_.accept();
    ASSERT_EQ(accepted.remote_endpoint().port(), page.port());

    const socket_owner owner = owner_of_peer(accepted.local_endpoint(), accepted.remote_endpoint());
    EXPECT_EQ(verdict_name(owner.whose), verdict_name(program.expected)) << owner.who;
    EXPECT_TRUE(owner.who.starts_with(uid_text(program.uid) + " ")) << owner.who;
  }
}

TEST_F(socket_owner_test, a_connection_that_does_not_exist_has_no_known_owner) {
  // Held by another user, so that a lookup answering with the wrong socket would show.
  tcp_peer_process other_listener(peer_user::other_user, "listen", "127.0.0.1", 0);
  tcp::socket page(io_);
  page.connect(listener_.local_endpoint());
  tcp::socket accepted = listener_.accept();
  const tcp::endpoint ours = accepted.local_endpoint();
  const unsigned short unused_port = [&] {
    tcp::acceptor probe(io_, {loopback, 0});
    return probe.local_endpoint().port();
  }();

  const struct {
    const char* what;
    tcp::endpoint local, remote;
  } cases[] = {
      {"a port nobody uses", ours, {loopback, unused_port}},
      // The kernel, finding no such connection, would describe the listener on that address.
      {"a listener's port, not a connection", ours, {loopback, other_listener.port()}},
      {"the right peer, another local port", {loopback, unused_port}, accepted.remote_endpoint()},
  };
  for (const auto& lookup : cases) {
    const socket_owner owner = owner_of_peer(lookup.local, lookup.remote);
    EXPECT_EQ(verdict_name(owner.whose), "unknown") << lookup.what << ": " << owner.who;
  }
}

TEST_F(socket_owner_test, the_owner_of_a_listener_is_the_user_who_listens) {
  const auto free_port = [&] {
    tcp::acceptor probe(io_, {loopback, 0});
    return probe.local_endpoint().port();
  };
  // On the address asked about, or on every address of the port.
  struct holder {
    peer_user user;
    const char* address;
    verdict expected;
  };
  for (const auto& held : {holder{peer_user::this_user, "127.0.0.1", verdict::this_user},
                           holder{peer_user::other_user, "127.0.0.1", verdict::other_user},
                           holder{peer_user::other_user, "0.0.0.0", verdict::other_user}}) {
    tcp_peer_process listener(held.user, "listen", held.address, free_port());
    const socket_owner owner = owner_of_listener({loopback, listener.port()});
    EXPECT_EQ(verdict_name(owner.whose), verdict_name(held.expected)) << held.address << ": " << owner.who;
  }

  // A port with connections but no listener: the connection is not what holds a port.
  tcp::socket page(io_);
  page.connect(listener_.local_endpoint());
  const socket_owner nobody_listens = owner_of_listener({loopback, page.local_endpoint().port()});
  EXPECT_EQ(verdict_name(nobody_listens.whose), "unknown") << nobody_listens.who;
}

}  // namespace
}  // namespace tallisk::test
