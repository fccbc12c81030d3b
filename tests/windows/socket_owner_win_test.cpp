// Whose program holds a socket, from Windows' TCP table and the owning process's token:
// this process's own connections and listener, and sockets that do not exist.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <windows.h>

#include "platform/socket_owner.hpp"

namespace tallisk {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using verdict = socket_owner::verdict;

const auto loopback = asio::ip::address_v4::loopback();

std::string verdict_name(verdict whose) {
  switch (whose) {
    case verdict::this_user: return "this user";
    case verdict::other_user: return "another user";
    case verdict::unknown: return "unknown";
    case verdict::no_owners_kept: return "no owners kept";
  }
  return "?";
}

const std::string this_process = "process " + std::to_string(GetCurrentProcessId()) + " of ";

bool under_wine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

TEST(socket_owner, a_connection_and_a_listener_of_this_process_are_this_users) {
  asio::io_context io;
  tcp::acceptor listener(io, {loopback, 0});
  tcp::socket page(io);
  page.connect(listener.local_endpoint());
  tcp::socket accepted = listener.accept();

  const socket_owner peer = owner_of_peer(accepted.local_endpoint(), accepted.remote_endpoint());
  if (under_wine()) {
    // Wine finds the connection in its table but names no owner, not even this process.
    EXPECT_EQ(verdict_name(peer.whose), "no owners kept") << peer.who;
    GTEST_SKIP() << "Wine names no owning process: the user check runs on Windows only";
  }
  EXPECT_EQ(verdict_name(peer.whose), "this user") << peer.who;
  EXPECT_TRUE(peer.who.starts_with(this_process)) << peer.who;

  const socket_owner holder = owner_of_listener(listener.local_endpoint());
  EXPECT_EQ(verdict_name(holder.whose), "this user") << holder.who;
  EXPECT_TRUE(holder.who.starts_with(this_process)) << holder.who;
}

TEST(socket_owner, sockets_that_do_not_exist_have_no_known_owner) {
  asio::io_context io;
  tcp::acceptor listener(io, {loopback, 0});
  tcp::socket page(io);
  page.connect(listener.local_endpoint());
  tcp::socket accepted = listener.accept();
  const unsigned short unused_port = [&] {
    tcp::acceptor probe(io, {loopback, 0});
    return probe.local_endpoint().port();
  }();

  const struct {
    const char* what;
    tcp::endpoint local, remote;
  } peers[] = {
      {"a port nobody uses", accepted.local_endpoint(), {loopback, unused_port}},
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
}  // namespace tallisk
