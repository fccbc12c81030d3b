// The listening socket's options on this desktop: a restarted copy gets its port back at
// once, a second running copy does not get it at all, and neither the listener nor what it
// accepts is handed on to a program Tallisk starts.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>

#include "platform/net/listen_options.hpp"

namespace tallisk {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

// The error of binding a fresh listening socket to `endpoint`, with or without the options.
boost::system::error_code bind_error(asio::io_context& io, const tcp::endpoint& endpoint,
                                     bool with_options) {
  tcp::acceptor acceptor(io);
  acceptor.open(endpoint.protocol());
  if (with_options) set_listen_options(acceptor);
  boost::system::error_code ec;
  acceptor.bind(endpoint, ec);
  return ec;
}

TEST(listen_options, a_restarted_listener_binds_while_the_last_ones_connection_lingers) {
  asio::io_context io;
  tcp::endpoint endpoint;
  {
    tcp::acceptor last(io);
    last.open(tcp::v4());
    set_listen_options(last);
    last.bind({asio::ip::address_v4::loopback(), 0});
    last.listen();
    endpoint = last.local_endpoint();

    tcp::socket page(io);
    page.connect(endpoint);
    tcp::socket served = last.accept();
    // The listener's side closes first, as when a copy quits with a page connected, so it is
    // that side's socket, on the listening port, that lingers after both have closed.
    served.close();
    last.close();
    char byte;
    boost::system::error_code end;
    asio::read(page, asio::buffer(&byte, 1), end);
    ASSERT_EQ(end, asio::error::eof);
  }

  // Shows the lingering socket is there: without the options the port stays taken.
  ASSERT_EQ(bind_error(io, endpoint, false), asio::error::address_in_use);
  EXPECT_FALSE(bind_error(io, endpoint, true)) << "a restarted copy could not listen";
}

TEST(listen_options, a_port_with_a_running_listener_cannot_be_taken) {
  asio::io_context io;
  tcp::acceptor running(io);
  running.open(tcp::v4());
  set_listen_options(running);
  running.bind({asio::ip::address_v4::loopback(), 0});
  running.listen();

  EXPECT_EQ(bind_error(io, running.local_endpoint(), true), asio::error::address_in_use);
}

// Asio makes both without close-on-exec.
TEST(listen_options, the_listener_and_what_it_accepts_are_closed_on_exec) {
  asio::io_context io;
  tcp::acceptor listener(io);
  listener.open(tcp::v4());
  set_listen_options(listener);
  listener.bind({asio::ip::address_v4::loopback(), 0});
  listener.listen();
  tcp::socket page(io);
  page.connect(listener.local_endpoint());
  tcp::socket served = listener.accept();
  keep_from_started_programs(served);

  EXPECT_NE(::fcntl(listener.native_handle(), F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_NE(::fcntl(served.native_handle(), F_GETFD) & FD_CLOEXEC, 0);
}

}  // namespace
}  // namespace tallisk
