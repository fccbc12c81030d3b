#include "link/port_holder.hpp"

#include "platform/net/socket_owner.hpp"
#include "text/translation.hpp"

namespace tallisk {

std::string describe_port_holder(const boost::asio::ip::tcp::endpoint& endpoint) {
  switch (owner_of_listener(endpoint).whose) {
    case socket_owner::verdict::this_user:
      return std::string(tr_noop("held by another of your programs"));
    case socket_owner::verdict::other_user:
      return std::string(
          tr_noop("held by a program of another user: your pages may be talking to it"));
    case socket_owner::verdict::unknown:
    case socket_owner::verdict::no_owners_kept: break;
  }
  return std::string(tr_noop("held by a program Tallisk cannot identify"));
}

}  // namespace tallisk
