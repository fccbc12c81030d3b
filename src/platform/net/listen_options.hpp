#pragma once

#include <boost/asio/ip/tcp.hpp>

namespace tallisk {

// Gives an opened, not yet bound listening socket the options this desktop needs so that
// a restarted copy of the program can listen at once, while a second copy that is started
// as the first one runs still cannot take its port. The socket is not handed on to the
// programs Tallisk starts.
void set_listen_options(boost::asio::ip::tcp::acceptor& acceptor);

// Gives a socket the listener accepted the options this desktop needs: it is not handed on
// to the programs Tallisk starts (a viewer that outlives Tallisk would otherwise keep a
// page's connection open). Throws boost::system::system_error when the system refuses.
void set_accepted_options(boost::asio::ip::tcp::socket& socket);

}  // namespace tallisk
