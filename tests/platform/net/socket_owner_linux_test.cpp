// How Linux names the owners of sockets (by user), and the sockets of another user's programs
// (nobody's, started under setpriv): their connections and listeners.
#include <gtest/gtest.h>

#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "platform/net/socket_owner.hpp"
#include "socket_owner_test.hpp"
#include "support/helpers/other_user.hpp"
#include "support/peers/tcp_peer_process.hpp"

namespace tallisk::test {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using verdict = socket_owner::verdict;

const auto loopback = asio::ip::address_v4::loopback();

std::string uid_text(uid_t uid) { return "uid " + std::to_string(uid); }

class socket_owner_of_other_users : public ::testing::Test {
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

TEST_F(socket_owner_of_other_users, the_peer_of_an_accepted_connection_is_the_user_who_connected) {
  struct connecting_program {
    peer_user user;
    verdict expected;
    uid_t uid;
  };
  for (const auto& program :
       {connecting_program{peer_user::this_user, verdict::this_user, geteuid()},
        connecting_program{peer_user::other_user, verdict::other_user, other_user_uid}}) {
    tcp_peer_process page(program.user, "connect", "127.0.0.1", port());
    tcp::socket accepted = listener_.accept();
    ASSERT_EQ(accepted.remote_endpoint().port(), page.port());

    const socket_owner owner = owner_of_peer(accepted.local_endpoint(), accepted.remote_endpoint());
    EXPECT_EQ(verdict_name(owner.whose), verdict_name(program.expected)) << owner.who;
    EXPECT_TRUE(owner.who.starts_with(uid_text(program.uid) + " ")) << owner.who;
  }
}

TEST_F(socket_owner_of_other_users, the_owner_of_a_listener_is_the_user_who_listens) {
  const auto free_port = [&] {
    tcp::acceptor probe(io_, {loopback, 0});
    return probe.local_endpoint().port();
  };
  // On the address asked about, or on every address of the port; an IPv6 socket on the
  // v4-mapped address or on IPv6's wildcard receives the address's connections as well.
  struct holder {
    peer_user user;
    const char* address;
    verdict expected;
  };
  for (const auto& held : {holder{peer_user::this_user, "127.0.0.1", verdict::this_user},
                           holder{peer_user::other_user, "127.0.0.1", verdict::other_user},
                           holder{peer_user::other_user, "0.0.0.0", verdict::other_user},
                           holder{peer_user::other_user, "::ffff:127.0.0.1", verdict::other_user},
                           holder{peer_user::this_user, "::ffff:127.0.0.1", verdict::this_user},
                           holder{peer_user::other_user, "::", verdict::other_user}}) {
    tcp_peer_process listener(held.user, "listen", held.address, free_port());
    const socket_owner owner = owner_of_listener({loopback, listener.port()});
    EXPECT_EQ(verdict_name(owner.whose), verdict_name(held.expected))
        << held.address << ": " << owner.who;
  }

  // A port with connections but no listener: the connection is not what holds a port.
  tcp::socket page(io_);
  page.connect(listener_.local_endpoint());
  const socket_owner nobody_listens = owner_of_listener({loopback, page.local_endpoint().port()});
  EXPECT_EQ(verdict_name(nobody_listens.whose), "unknown") << nobody_listens.who;
}

}  // namespace

bool system_keeps_owners() { return true; }

std::string this_process_owner() { return uid_text(geteuid()) + " "; }

}  // namespace tallisk::test
