#include "platform/net/listen_options.hpp"

namespace tallisk {

void set_listen_options(boost::asio::ip::tcp::acceptor&) {
  // Nothing to set: Windows lets a new listener bind over connections lingering in
  // TIME_WAIT anyway, and its SO_REUSEADDR would let a second copy share a port that a
  // running copy listens on.
}

}  // namespace tallisk
