#include "platform/net/listen_options.hpp"

namespace tallisk {

void set_listen_options(boost::asio::ip::tcp::acceptor& acceptor) {
  // Without it, the connections the last copy closed, lingering in TIME_WAIT for a minute,
  // would keep a restarted copy from listening. A port held by a running listener still
  // cannot be taken with it.
  acceptor.set_option(boost::asio::ip::tcp::acceptor::reuse_address(true));
}

}  // namespace tallisk
