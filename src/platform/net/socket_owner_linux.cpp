// The kernel's socket diagnostics (NETLINK_SOCK_DIAG) say which user created a socket. It
// answers any user, for sockets of every user, in this network namespace.
#include "platform/net/socket_owner.hpp"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <system_error>

#include "platform/posix/unique_fd.hpp"

namespace tallisk {
namespace {

using boost::asio::ip::tcp;

// A socket to the kernel's socket diagnostics; not valid when it cannot be opened.
unique_fd open_socket_diagnostics() {
  unique_fd channel(socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
  if (!channel) return channel;
  // The kernel answers at once; the limit only keeps a broken system from holding the
  // server's thread.
  timeval limit{.tv_sec = 1, .tv_usec = 0};
  setsockopt(channel.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  return channel;
}

std::string error_text(int error) { return std::generic_category().message(error); }

// The 16 bytes the kernel uses for an address of either family.
std::array<__be32, 4> diag_address(const boost::asio::ip::address& address) {
  std::array<__be32, 4> words{};
  if (address.is_v4()) {
    const auto bytes = address.to_v4().to_bytes();
    std::memcpy(words.data(), bytes.data(), bytes.size());
  } else {
    const auto bytes = address.to_v6().to_bytes();
    std::memcpy(words.data(), bytes.data(), bytes.size());
  }
  return words;
}

std::uint8_t family_of(const boost::asio::ip::address& address) {
  return address.is_v4() ? AF_INET : AF_INET6;
}

// `address` as a socket of `family` names it: an IPv6 socket names an IPv4 address by its
// v4-mapped form (::ffff:127.0.0.1), and receives that address's connections when it
// listens there. Nothing when a socket of that family cannot name it.
std::optional<std::array<__be32, 4>> address_seen_by(std::uint8_t family,
                                                     const boost::asio::ip::address& address) {
  if (family == family_of(address)) return diag_address(address);
  if (family == AF_INET6 && address.is_v4())
    return diag_address(
        boost::asio::ip::make_address_v6(boost::asio::ip::v4_mapped, address.to_v4()));
  return std::nullopt;
}

// Sends `request` and hands each socket the kernel describes to `found`. Returns the error
// text when the kernel could not be asked; "no such socket" is an empty answer, not an error.
std::optional<std::string> ask_kernel(const inet_diag_req_v2& request, bool dump,
                                      const std::function<void(const inet_diag_msg&)>& found) {
  const unique_fd channel = open_socket_diagnostics();
  if (!channel) return "cannot open the socket diagnostics: " + error_text(errno);

  struct {
    nlmsghdr header;
    inet_diag_req_v2 body;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST | (dump ? NLM_F_DUMP : 0);
  message.body = request;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (sendto(channel.get(), &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel),
             sizeof kernel) < 0)
    return "cannot ask the socket diagnostics: " + error_text(errno);

  alignas(nlmsghdr) std::array<char, 16384> buffer;
  for (;;) {
    const ssize_t received = recv(channel.get(), buffer.data(), buffer.size(), 0);
    if (received < 0) {
      if (errno == EINTR) continue;
      return "no answer from the socket diagnostics: " + error_text(errno);
    }
    int left = static_cast<int>(received);
    for (auto* part = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(part, left);
         part = NLMSG_NEXT(part, left)) {
      if (part->nlmsg_type == NLMSG_DONE) return std::nullopt;
      if (part->nlmsg_type == NLMSG_ERROR) {
        const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(part));
        if (part->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr))) return "a short error answer";
        if (error->error == 0 || error->error == -ENOENT) return std::nullopt;
        return "the socket diagnostics refused: " + error_text(-error->error);
      }
      if (part->nlmsg_type == SOCK_DIAG_BY_FAMILY &&
          part->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg)))
        found(*static_cast<const inet_diag_msg*>(NLMSG_DATA(part)));
    }
    // An exact question gets one message and no NLMSG_DONE.
    if (!dump) return std::nullopt;
  }
}

std::string describe_uid(uid_t uid) {
  std::string who = "uid " + std::to_string(uid);
  passwd entry;
  passwd* result = nullptr;
  std::array<char, 4096> strings;
  if (getpwuid_r(uid, &entry, strings.data(), strings.size(), &result) == 0 && result)
    who += std::string(" (") + result->pw_name + ")";
  return who;
}

socket_owner judge(uid_t uid) {
  return {uid == geteuid() ? socket_owner::verdict::this_user : socket_owner::verdict::other_user,
          describe_uid(uid)};
}

bool same_socket_id(const inet_diag_sockid& a, const inet_diag_sockid& b) {
  return a.idiag_sport == b.idiag_sport && a.idiag_dport == b.idiag_dport &&
         std::memcmp(a.idiag_src, b.idiag_src, sizeof a.idiag_src) == 0 &&
         std::memcmp(a.idiag_dst, b.idiag_dst, sizeof a.idiag_dst) == 0;
}

}  // namespace

socket_owner owner_of_peer(const tcp::endpoint& local, const tcp::endpoint& remote) {
  if (family_of(local.address()) != family_of(remote.address()))
    return {socket_owner::verdict::unknown, "the two ends are of different address families"};
  inet_diag_req_v2 request{};
  request.sdiag_family = family_of(remote.address());
  request.sdiag_protocol = IPPROTO_TCP;
  request.idiag_states = ~0U;
  // The peer's socket: its own end is our remote end, its far end is ours.
  request.id.idiag_sport = htons(remote.port());
  request.id.idiag_dport = htons(local.port());
  const auto source = diag_address(remote.address());
  const auto destination = diag_address(local.address());
  std::memcpy(request.id.idiag_src, source.data(), sizeof request.id.idiag_src);
  std::memcpy(request.id.idiag_dst, destination.data(), sizeof request.id.idiag_dst);
  request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;

  std::optional<uid_t> uid;
  const auto failure = ask_kernel(request, false, [&](const inet_diag_msg& socket) {
    // With no connection of that exact pair the kernel may describe a listener on the
    // address instead: only the exact pair counts.
    // A closed end lingering in TIME_WAIT reports uid 0 for whoever had it; it can read
    // nothing any more, and it is no one's program.
    if (same_socket_id(socket.id, request.id) && socket.idiag_state != TCP_TIME_WAIT)
      uid = socket.idiag_uid;
  });
  if (failure) return {socket_owner::verdict::unknown, *failure};
  if (!uid) return {socket_owner::verdict::unknown, "no such connection"};
  return judge(*uid);
}

socket_owner owner_of_listener(const tcp::endpoint& endpoint) {
  // A listener on the wildcard address of the port, or (dual-stack) on IPv6's or on the
  // v4-mapped form of the address, takes the port as well: look at listeners of both
  // families.
  std::optional<uid_t> uid;
  for (const std::uint8_t family : {std::uint8_t{AF_INET}, std::uint8_t{AF_INET6}}) {
    inet_diag_req_v2 request{};
    request.sdiag_family = family;
    request.sdiag_protocol = IPPROTO_TCP;
    request.idiag_states = 1U << TCP_LISTEN;
    const auto wanted = address_seen_by(family, endpoint.address());
    const std::array<__be32, 4> wildcard{};
    const auto failure = ask_kernel(request, true, [&](const inet_diag_msg& socket) {
      if (uid || socket.id.idiag_sport != htons(endpoint.port())) return;
      const bool on_address =
          wanted && std::memcmp(socket.id.idiag_src, wanted->data(), sizeof *wanted) == 0;
      if (on_address || std::memcmp(socket.id.idiag_src, wildcard.data(), sizeof wildcard) == 0)
        uid = socket.idiag_uid;
    });
    if (failure) return {socket_owner::verdict::unknown, *failure};
    if (uid) return judge(*uid);
  }
  return {socket_owner::verdict::unknown, "no listener found on that port"};
}

}  // namespace tallisk
