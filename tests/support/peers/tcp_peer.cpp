// A TCP peer that tests start as another user (under setpriv), so that its sockets belong
// to that user:
//   tcp_peer listen ADDRESS PORT          listens, prints "ready <its port>", waits to be ended
//                                         (ADDRESS IPv4 or IPv6, such as ::ffff:127.0.0.1)
//   tcp_peer connect ADDRESS PORT         connects, prints "ready <its own port>", waits
//   tcp_peer upgrade ADDRESS PORT ORIGIN  asks for a WebSocket upgrade as a page from ORIGIN
//                                         and prints whatever comes back until the server
//                                         closes (or 10 s pass)
// Plain POSIX sockets: nothing of the program under test.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

[[noreturn]] void fail(const char* what) {
  std::perror(what);
  std::exit(2);
}

// An IPv4 address, or an IPv6 one (such as ::ffff:127.0.0.1, a v4-mapped address, or ::).
struct endpoint_address {
  sockaddr_storage storage{};
  socklen_t size = 0;
  int family() const { return storage.ss_family; }
  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

endpoint_address address_of(const char* address, const char* port) {
  endpoint_address endpoint;
  const auto number = htons(static_cast<unsigned short>(std::atoi(port)));
  if (std::strchr(address, ':')) {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&endpoint.storage);
    v6->sin6_family = AF_INET6;
    v6->sin6_port = number;
    if (inet_pton(AF_INET6, address, &v6->sin6_addr) != 1) fail("address");
    endpoint.size = sizeof *v6;
  } else {
    auto* v4 = reinterpret_cast<sockaddr_in*>(&endpoint.storage);
    v4->sin_family = AF_INET;
    v4->sin_port = number;
    if (inet_pton(AF_INET, address, &v4->sin_addr) != 1) fail("address");
    endpoint.size = sizeof *v4;
  }
  return endpoint;
}

int connected_socket(const endpoint_address& endpoint) {
  const int fd = socket(endpoint.family(), SOCK_STREAM, 0);
  if (fd < 0) fail("socket");
  if (connect(fd, endpoint.get(), endpoint.size) != 0) fail("connect");
  return fd;
}

// Port 0 lets the system choose: the test learns which from this line.
void print_ready(int fd) {
  sockaddr_storage own{};
  socklen_t size = sizeof own;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&own), &size) != 0) fail("getsockname");
  const auto port = own.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&own)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&own)->sin_port;
  std::printf("ready %u\n", static_cast<unsigned>(ntohs(port)));
}

[[noreturn]] void wait_to_be_ended() {
  for (;;) pause();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: tcp_peer listen|connect|upgrade ADDRESS PORT [ORIGIN]\n");
    return 2;
  }
  const std::string mode = argv[1];
  const endpoint_address endpoint = address_of(argv[2], argv[3]);
  std::setvbuf(stdout, nullptr, _IONBF, 0);

  if (mode == "listen") {
    const int fd = socket(endpoint.family(), SOCK_STREAM, 0);
    if (fd < 0) fail("socket");
    // As Tallisk itself listens: connections of an earlier test still closing on the port
    // (TIME_WAIT) do not keep it from being taken.
    const int on = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) fail("setsockopt");
    if (bind(fd, endpoint.get(), endpoint.size) != 0) fail("bind");
    if (listen(fd, 4) != 0) fail("listen");
    print_ready(fd);
    wait_to_be_ended();
  }
  if (mode == "connect") {
    print_ready(connected_socket(endpoint));
    wait_to_be_ended();
  }
  if (mode == "upgrade" && argc == 5) {
    const int fd = connected_socket(endpoint);
    const std::string request = std::string("GET / HTTP/1.1\r\nHost: ") + argv[2] + ":" + argv[3] +
                                "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                "Sec-WebSocket-Version: 13\r\nOrigin: " +
                                argv[4] + "\r\n\r\n";
    // A server that closes at once may make this fail: what came back still tells.
    (void)!send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[4096];
    pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
    while (poll(&ready, 1, 10000) > 0) {
      const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      std::fwrite(buffer, 1, static_cast<std::size_t>(got), stdout);
    }
    std::printf("[closed]\n");
    return 0;
  }
  std::fprintf(stderr, "tcp_peer: unknown mode %s\n", argv[1]);
  return 2;
}
