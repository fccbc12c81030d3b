#pragma once

#include <boost/asio/ip/tcp.hpp>

namespace tallisk {

// Whether an accepted connection comes from a program of the user this program runs as.
// The Origin header is the page's word only, and any local program can write any; on a
// shared machine, another user's program could otherwise claim an allowed origin and read
// every code this user copies. A peer whose owner the system does not tell is refused as
// well. A refusal is logged with the peer's user when known, through `link_refusals`;
// nothing else of it.
bool peer_is_this_users(const boost::asio::ip::tcp::socket& socket);

}  // namespace tallisk
