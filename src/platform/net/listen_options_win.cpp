#include <winsock2.h>
#include <windows.h>

#include <boost/system/system_error.hpp>

#include "platform/net/listen_options.hpp"

namespace tallisk {

namespace {

// Asio's sockets are inheritable handles: any program started with handles inherited would
// hold them.
void set_not_inheritable(SOCKET socket) {
  if (!SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0))
    throw boost::system::system_error(static_cast<int>(GetLastError()),
                                      boost::system::system_category(),
                                      "cannot keep a socket from the programs Tallisk starts");
}

}  // namespace

void set_listen_options(boost::asio::ip::tcp::acceptor& acceptor) {
  set_not_inheritable(acceptor.native_handle());
  // Nothing more to set: Windows lets a new listener bind over connections lingering in
  // TIME_WAIT anyway, and its SO_REUSEADDR would let a second copy share a port that a
  // running copy listens on.
}

void set_accepted_options(boost::asio::ip::tcp::socket& socket) {
  set_not_inheritable(socket.native_handle());
}

}  // namespace tallisk
