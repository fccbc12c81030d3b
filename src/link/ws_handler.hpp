#pragma once

#include <memory>

#include <boost/asio/awaitable.hpp>

#include "link/connection_set.hpp"

namespace tallisk {

// Serves one accepted connection for as long as it is open: keeps it in
// `connected_clients` from start to end, and shows, one after another in order of arrival,
// the notifications its page asks for. Ends without a word when the connection closes,
// breaks or times out. Never throws.
boost::asio::awaitable<void> ws_handler(std::shared_ptr<ws_connection> connection,
                                        connection_set& connected_clients);

}  // namespace tallisk
