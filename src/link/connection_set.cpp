#include "link/connection_set.hpp"

namespace tallisk {

void connection_set::add(std::shared_ptr<ws_connection> connection) {
  connections_.insert(std::move(connection));
}

void connection_set::remove(const std::shared_ptr<ws_connection>& connection) {
  connections_.erase(connection);
}

std::vector<std::shared_ptr<ws_connection>> connection_set::snapshot() const {
  return {connections_.begin(), connections_.end()};
}

}  // namespace tallisk
