#include <fcntl.h>

#include <cerrno>

#include <boost/system/system_error.hpp>

#include "platform/net/listen_options.hpp"

namespace tallisk {

namespace {

// Asio opens and accepts sockets without close-on-exec.
void set_close_on_exec(int fd) {
  const int flags = ::fcntl(fd, F_GETFD);
  if (flags < 0 || ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC) < 0)
    throw boost::system::system_error(errno, boost::system::system_category(),
                                      "cannot keep a socket from the programs Tallisk starts");
}

}  // namespace

void set_listen_options(boost::asio::ip::tcp::acceptor& acceptor) {
  set_close_on_exec(acceptor.native_handle());
  // Without it, the connections the last copy closed, lingering in TIME_WAIT for a minute,
  // would keep a restarted copy from listening. A port held by a running listener still
  // cannot be taken with it.
  acceptor.set_option(boost::asio::ip::tcp::acceptor::reuse_address(true));
}

void set_accepted_options(boost::asio::ip::tcp::socket& socket) {
  set_close_on_exec(socket.native_handle());
}

}  // namespace tallisk
