#include "support/peers/link_server.hpp"

#include <chrono>
#include <stdexcept>

#include "link/ws_server.hpp"
#include "support/peers/ws_test_client.hpp"

namespace tallisk::test {

link_server::link_server(allowed_origins_setting setting, ws_limits limits)
    : setting_(std::move(setting)), limits_(limits), port_(free_port()) {
  boost::asio::ip::tcp::endpoint endpoint{boost::asio::ip::address_v4::loopback(), port_};
  thread_ = std::jthread([this, endpoint](std::stop_token stop) {
    run_ws_server(endpoint, connected_clients_, message_queue_, setting_, status_, limits_, stop);
  });
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!accepts_connections(boost::asio::ip::address_v4::loopback(), port_)) {
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("the link server never listened");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace tallisk::test
