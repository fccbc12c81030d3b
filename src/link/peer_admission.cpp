#include "link/peer_admission.hpp"

#include <string>

#include "link/refusal_log.hpp"
#include "platform/net/socket_owner.hpp"

namespace tallisk {

bool peer_is_this_users(const boost::asio::ip::tcp::socket& socket) {
  boost::system::error_code local_error;
  boost::system::error_code remote_error;
  const auto local = socket.local_endpoint(local_error);
  const auto remote = socket.remote_endpoint(remote_error);
  // A peer already gone has nothing to be admitted to.
  if (local_error || remote_error) return false;

  const socket_owner owner = owner_of_peer(local, remote);
  const std::string peer = "refused a connection from port " + std::to_string(remote.port());
  switch (owner.whose) {
    case socket_owner::verdict::this_user: return true;
    case socket_owner::verdict::no_owners_kept:
      // Wine, a test setup rather than a desktop, keeps no owners: the Origin alone decides
      // there, as it did before owners were asked.
      return true;
    case socket_owner::verdict::other_user: {
      const std::string whose = "a program of another user (" + owner.who + ")";
      link_refusals().refused("connections from " + whose, peer + ": it comes from " + whose);
      return false;
    }
    case socket_owner::verdict::unknown:
      link_refusals().refused(
          "connections from a program that cannot be identified (" + owner.who + ")",
          peer + ": the program it comes from cannot be identified (" + owner.who + ")");
      return false;
  }
  return false;
}

}  // namespace tallisk
