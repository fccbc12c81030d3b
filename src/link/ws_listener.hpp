#pragma once

#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "link/connection_set.hpp"
#include "link/ws_limits.hpp"

namespace tallisk {

// The accept loop of the link server. Each accepted socket gets a task of its own, which
// closes it unless it comes from a program of this user (`peer_is_this_users`), takes it
// through `ws_gate` and the opening handshake and then runs one `ws_handler` for
// the open connection; whatever goes wrong there ends that connection only. Returns when
// the acceptor is closed or cancelled; rides out any other accept failure. Meanwhile says
// the counts of refusal bursts (`link_refusals`) as their minutes end.
boost::asio::awaitable<void> accept_connections(boost::asio::ip::tcp::acceptor& acceptor,
                                                connection_set& connected_clients,
                                                const std::vector<std::string>& allowed_origins,
                                                const ws_limits& limits);

}  // namespace tallisk
