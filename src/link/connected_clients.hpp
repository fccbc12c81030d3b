#pragma once

#include <memory>
#include <unordered_set>

namespace tallisk {

class ws_connection;

// The type of `connected_clients`: the open link connections. A connection's handler adds
// it when it starts and removes it when it ends; the broadcast loop reads the set once per
// cycle. Only the server thread touches it, so it needs no lock.
using connection_set = std::unordered_set<std::shared_ptr<ws_connection>>;

}  // namespace tallisk
