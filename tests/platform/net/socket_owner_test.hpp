#pragma once

// What the socket-owner tests of every desktop share, and what each desktop's own test file
// (socket_owner_<desktop>_test.cpp) says about how its system names owners.

#include <string>

#include "platform/net/socket_owner.hpp"

namespace tallisk::test {

// A verdict in words, for messages that say which was expected.
std::string verdict_name(socket_owner::verdict whose);

// Whether the system names the owners of sockets at all (Wine names none).
bool system_keeps_owners();

// How socket_owner::who begins for a socket of this process: "uid 0 (root)" on Linux,
// "process 1234 of " on Windows.
std::string this_process_owner();

}  // namespace tallisk::test
