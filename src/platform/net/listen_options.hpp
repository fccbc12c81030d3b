#pragma once

#include <boost/asio/ip/tcp.hpp>

namespace tallisk {

// Gives an opened, not yet bound listening socket the options this desktop needs so that
// a restarted copy of the program can listen at once, while a second copy that is started
// as the first one runs still cannot take its port.
void set_listen_options(boost::asio::ip::tcp::acceptor& acceptor);

}  // namespace tallisk
