#pragma once

#include <string>

#include <boost/asio/ip/tcp.hpp>

namespace tallisk {

// Whose program holds `endpoint` when this program cannot listen there, in words for the
// user: "held by another of your programs" (a copy already running, most likely), "held by
// a program of another user: your pages may be talking to it", or "held by a program
// Tallisk cannot identify". In English, for the log; tr() gives the user's words.
std::string describe_port_holder(const boost::asio::ip::tcp::endpoint& endpoint);

}  // namespace tallisk
