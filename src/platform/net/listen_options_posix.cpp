#include "platform/net/listen_options.hpp"

#include <fcntl.h>

#include <cerrno>
#include <system_error>

namespace tallisk {
namespace {

bool close_on_exec(int descriptor) noexcept {
  const int flags = ::fcntl(descriptor, F_GETFD);
  return flags >= 0 && ::fcntl(descriptor, F_SETFD, flags | FD_CLOEXEC) == 0;
}

}  // namespace

void set_listen_options(boost::asio::ip::tcp::acceptor& acceptor) {
  // Without it, the connections the last copy closed, lingering in TIME_WAIT for a minute,
  // would keep a restarted copy from listening. A port held by a running listener still
  // cannot be taken with it.
  acceptor.set_option(boost::asio::ip::tcp::acceptor::reuse_address(true));
  if (!close_on_exec(acceptor.native_handle()))
    throw std::system_error(errno, std::generic_category(),
                            "cannot keep the listening socket from started programs");
}

void keep_from_started_programs(boost::asio::ip::tcp::socket& socket) noexcept {
  close_on_exec(socket.native_handle());
}

}  // namespace tallisk
