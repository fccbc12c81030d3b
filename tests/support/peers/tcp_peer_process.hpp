#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/helpers/child_process.hpp"
#include "support/helpers/temp_dir.hpp"

namespace tallisk::test {

// Whose program a peer of a test is.
enum class peer_user { this_user, other_user };

// tcp_peer listening or connected (mode "listen" or "connect") on ADDRESS PORT, run as
// `user` until the object goes.
class tcp_peer_process {
 public:
  tcp_peer_process(peer_user user, const std::string& mode, const std::string& address,
                   unsigned short port);
  tcp_peer_process(const tcp_peer_process&) = delete;
  tcp_peer_process& operator=(const tcp_peer_process&) = delete;

  // The port of the peer's own socket.
  unsigned short port() const { return port_; }

 private:
  temp_dir folder_;
  std::optional<child_process> process_;
  unsigned short port_ = 0;
};

// What a WebSocket page from `origin`, run as `user`, gets back from 127.0.0.1:`port` until
// the server closes, followed by "[closed]".
std::string upgrade_answer_for(peer_user user, unsigned short port, const std::string& origin);

}  // namespace tallisk::test
