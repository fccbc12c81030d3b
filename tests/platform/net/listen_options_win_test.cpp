// The listening socket and every accepted connection are kept from the programs Tallisk
// starts: Winsock makes sockets inheritable, and a viewer that inherited them would hold the
// port and the pages' connections after Tallisk quits.
// Asio's Winsock headers come before windows.h.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <windows.h>

#include <gtest/gtest.h>

#include "platform/net/listen_options.hpp"

namespace tallisk {
namespace {

using boost::asio::ip::tcp;

bool inheritable(SOCKET socket) {
  DWORD flags = 0;
  EXPECT_TRUE(GetHandleInformation(reinterpret_cast<HANDLE>(socket), &flags));
  return (flags & HANDLE_FLAG_INHERIT) != 0;
}

TEST(listen_options, keep_the_listener_and_its_connections_from_started_programs) {
  boost::asio::io_context io;
  tcp::acceptor acceptor(io);
  acceptor.open(tcp::v4());
  // What Winsock gives: a socket a started program would inherit.
  ASSERT_TRUE(inheritable(acceptor.native_handle()));
  set_listen_options(acceptor);
  EXPECT_FALSE(inheritable(acceptor.native_handle()));

  acceptor.bind({boost::asio::ip::address_v4::loopback(), 0});
  acceptor.listen();
  tcp::socket page(io);
  page.connect(acceptor.local_endpoint());
  tcp::socket accepted = acceptor.accept();
  ASSERT_TRUE(inheritable(accepted.native_handle()));
  keep_from_started_programs(accepted);
  EXPECT_FALSE(inheritable(accepted.native_handle()));
}

}  // namespace
}  // namespace tallisk
