#include "link/connection_set.hpp"

#include <string>

#include "link/link_status.hpp"
#include "link/quoted.hpp"
#include "link/ws_connection.hpp"
#include "log/log.hpp"

namespace tallisk {

namespace {

std::string pages_connected(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " page connected" : " pages connected");
}

}  // namespace

void connection_set::add(std::shared_ptr<ws_connection> connection) {
  const std::string origin = tallisk::quoted(connection->origin());
  if (!connections_.insert(std::move(connection)).second) return;
  log_line("a page from " + origin + " connected (" + pages_connected(connections_.size()) + ")");
  if (status_) status_->set_connected_pages(connections_.size());
}

void connection_set::remove(const std::shared_ptr<ws_connection>& connection) {
  if (connections_.erase(connection) == 0) return;
  log_line("a page from " + tallisk::quoted(connection->origin()) + " left (" +
           pages_connected(connections_.size()) + ")");
  if (status_) status_->set_connected_pages(connections_.size());
}

std::vector<std::shared_ptr<ws_connection>> connection_set::snapshot() const {
  return {connections_.begin(), connections_.end()};
}

}  // namespace tallisk
