#pragma once

#include <string>

#include <boost/asio/ip/tcp.hpp>

namespace tallisk {

// Whose program holds a TCP socket on this machine, as the system tells it.
struct socket_owner {
  enum class verdict {
    this_user,   // a program running as the user this program runs as
    other_user,  // a program of another user (or the system)
    unknown,     // the system did not say: no such socket, or no right to ask
    // The system keeps no owners at all: Wine (8.0) lists every connection with no owning
    // process. Only Wine says this; on Windows and Linux an owner is always known or the
    // answer is `unknown`.
    no_owners_kept,
  };
  verdict whose = verdict::unknown;
  // For a log line: who it is when known ("uid 65534 (nobody)", a Windows account), or why
  // it is not known. Never anything the socket carried.
  std::string who;
};

// The owner of the far end of a loopback connection this program accepted: the socket
// whose own address is `remote` and whose peer is `local`. Any local program can write any
// Origin header; the owner of the connecting socket is what tells the user's own programs
// (the browser among them) from the programs of other users on a shared machine.
socket_owner owner_of_peer(const boost::asio::ip::tcp::endpoint& local,
                           const boost::asio::ip::tcp::endpoint& remote);

// The owner of the socket listening on `endpoint` (or on the wildcard address of its port),
// the one that keeps this program from listening there.
socket_owner owner_of_listener(const boost::asio::ip::tcp::endpoint& endpoint);

}  // namespace tallisk
