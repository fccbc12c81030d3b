#include "platform/net/listen_options.hpp"

#include <windows.h>

#include <system_error>

namespace tallisk {
namespace {

// Winsock makes its sockets inheritable, and Asio creates them without
// WSA_FLAG_NO_HANDLE_INHERIT.
bool keep_handle_from_started_programs(SOCKET socket) noexcept {
  return SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0) != 0;
}

}  // namespace

void set_listen_options(boost::asio::ip::tcp::acceptor& acceptor) {
  // No SO_REUSEADDR: Windows lets a new listener bind over connections lingering in
  // TIME_WAIT anyway, and its SO_REUSEADDR would let a second copy share a port that a
  // running copy listens on.
  if (!keep_handle_from_started_programs(acceptor.native_handle()))
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                            "cannot keep the listening socket from started programs");
}

void keep_from_started_programs(boost::asio::ip::tcp::socket& socket) noexcept {
  keep_handle_from_started_programs(socket.native_handle());
}

}  // namespace tallisk
