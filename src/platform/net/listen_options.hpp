#pragma once

#include <boost/asio/ip/tcp.hpp>

namespace tallisk {

// Gives an opened, not yet bound listening socket the options this desktop needs so that
// a restarted copy of the program can listen at once, while a second copy that is started
// as the first one runs still cannot take its port. It is kept from the programs Tallisk
// starts, as keep_from_started_programs says.
void set_listen_options(boost::asio::ip::tcp::acceptor& acceptor);

// Keeps an accepted connection from the programs Tallisk starts (the log's viewer): one that
// held it would keep the page connected, or the port taken, after Tallisk has quit. Never
// fails for a socket that is open.
void keep_from_started_programs(boost::asio::ip::tcp::socket& socket) noexcept;

}  // namespace tallisk
