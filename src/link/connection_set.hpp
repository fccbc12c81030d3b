#pragma once

#include <memory>
#include <unordered_set>
#include <vector>

namespace tallisk {

class ws_connection;

// The pages connected now (the type of `connected_clients`). A connection's handler adds it
// when it opens and removes it when it ends; the broadcast loop takes a snapshot once per
// message. Only the server thread touches it, so it needs no lock.
class connection_set {
 public:
  void add(std::shared_ptr<ws_connection> connection);
  void remove(const std::shared_ptr<ws_connection>& connection);

  bool empty() const { return connections_.empty(); }

  // The pages as they are at this moment. Pages that join later are not in it; pages that
  // leave are still kept alive by it, so a send already started to one can finish.
  std::vector<std::shared_ptr<ws_connection>> snapshot() const;

 private:
  std::unordered_set<std::shared_ptr<ws_connection>> connections_;
};

}  // namespace tallisk
