#pragma once

#include <boost/asio/awaitable.hpp>

#include "link/connection_set.hpp"
#include "link/message_queue.hpp"

namespace tallisk {

// Every 0.1 s takes at most one outbound message from `message_queue` and sends it to
// every page in `connected_clients` at once, waiting until each send has finished or
// failed. With no page connected it shows the missing-browser warning instead and drops
// the message. Never returns.
boost::asio::awaitable<void> ws_broadcast_loop(message_queue& message_queue,
                                               connection_set& connected_clients);

}  // namespace tallisk
