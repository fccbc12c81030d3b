#pragma once

#include <memory>
#include <unordered_set>
#include <vector>

namespace tallisk {

class link_status;
class ws_connection;

// The pages connected now (the type of `connected_clients`). A connection's handler adds it
// when it opens and removes it when it ends; the broadcast loop takes a snapshot once per
// message. Only the server thread touches it, so it needs no lock. Every page that joins or
// leaves is logged with its origin and the count, and the count goes to the link status.
class connection_set {
 public:
  // Where the count of connected pages goes (the tray's status line); may stay unset.
  void report_to(link_status& status) { status_ = &status; }

  void add(std::shared_ptr<ws_connection> connection);
  void remove(const std::shared_ptr<ws_connection>& connection);

  bool empty() const { return connections_.empty(); }
  std::size_t size() const { return connections_.size(); }

  // The pages as they are at this moment. Pages that join later are not in it; pages that
  // leave are still kept alive by it, so a send already started to one can finish.
  std::vector<std::shared_ptr<ws_connection>> snapshot() const;

 private:
  std::unordered_set<std::shared_ptr<ws_connection>> connections_;
  link_status* status_ = nullptr;
};

}  // namespace tallisk
