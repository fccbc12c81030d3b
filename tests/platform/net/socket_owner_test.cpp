// Whose program holds a socket, as the system tells it: this process's own connection and
// listener, and sockets that do not exist. The same cases for every desktop's lookup (the
// kernel's socket diagnostics on Linux, the TCP table on Windows); how each system names an
// owner is in socket_owner_<desktop>_test.cpp.
#include "platform/net/socket_owner.hpp"

#include <gtest/gtest.h>

#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "socket_owner_test.hpp"

namespace tallisk::test {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

const auto loopback = asio::ip::address_v4::loopback();

// A listener of this process, and a connection to it from this process.
class socket_owner_test : public ::testing::Test {
 protected:
  socket_owner_test() {
    page.connect(listener.local_endpoint());
    accepted = listener.accept();
  }

  asio::io_context io;
  tcp::acceptor listener{io, {loopback, 0}};
  tcp::socket page{io};
  tcp::socket accepted{io};
};

TEST_F(socket_owner_test, a_connection_and_a_listener_of_this_process_are_this_users) {
  const socket_owner peer = owner_of_peer(accepted.local_endpoint(), accepted.remote_endpoint());
  if (!system_keeps_owners()) {
    // Wine finds the connection in its table but names no owner, not even this process.
    EXPECT_EQ(verdict_name(peer.whose), "no owners kept") << peer.who;
    GTEST_SKIP() << "the system names no owning process: the user check needs one that does";
  }
  EXPECT_EQ(verdict_name(peer.whose), "this user") << peer.who;
  EXPECT_TRUE(peer.who.starts_with(this_process_owner())) << peer.who;

  const socket_owner holder = owner_of_listener(listener.local_endpoint());
  EXPECT_EQ(verdict_name(holder.whose), "this user") << holder.who;
  EXPECT_TRUE(holder.who.starts_with(this_process_owner())) << holder.who;
}

TEST_F(socket_owner_test, sockets_that_do_not_exist_have_no_known_owner) {
  const unsigned short unused_port = [&] {
    tcp::acceptor probe(io, {loopback, 0});
    return probe.local_endpoint().port();
  }();

  const struct {
    const char* what;
    tcp::endpoint local, remote;
  } peers[] = {
      {"a port nobody uses", accepted.local_endpoint(), {loopback, unused_port}},
      // Finding no such connection, the system must not answer with the listener's owner.
      {"a listener's port, not a connection", accepted.local_endpoint(), listener.local_endpoint()},
      {"the right peer, another local port", {loopback, unused_port}, accepted.remote_endpoint()},
  };
  for (const auto& lookup : peers) {
    const socket_owner owner = owner_of_peer(lookup.local, lookup.remote);
    EXPECT_EQ(verdict_name(owner.whose), "unknown") << lookup.what << ": " << owner.who;
  }
  const socket_owner no_listener = owner_of_listener({loopback, unused_port});
  EXPECT_EQ(verdict_name(no_listener.whose), "unknown") << no_listener.who;
}

}  // namespace

std::string verdict_name(socket_owner::verdict whose) {
  switch (whose) {
    case socket_owner::verdict::this_user: return "this user";
    case socket_owner::verdict::other_user: return "another user";
    case socket_owner::verdict::unknown: return "unknown";
    case socket_owner::verdict::no_owners_kept: return "no owners kept";
  }
  return "?";
}

}  // namespace tallisk::test
