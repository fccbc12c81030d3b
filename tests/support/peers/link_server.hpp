#pragma once

#include <string>
#include <thread>

#include "link/allowed_origins.hpp"
#include "link/connection_set.hpp"
#include "link/link_status.hpp"
#include "link/message_queue.hpp"
#include "link/ws_limits.hpp"

namespace tallisk::test {

inline const std::string page_origin = "https://vemora.com";
inline const std::string other_page_origin = "http://localhost:3000";

// The link server as the program runs it (run_ws_server on a thread of its own, with its
// own connected_clients and message_queue), on a free port, stopped when the object goes.
class link_server {
 public:
  explicit link_server(allowed_origins_setting setting = {.allowed_origins = {page_origin,
                                                                              other_page_origin}},
                       ws_limits limits = {});
  link_server(const link_server&) = delete;
  link_server& operator=(const link_server&) = delete;

  unsigned short port() const { return port_; }
  // What the clipboard thread would do: put an outbound message text on the queue.
  void queue(std::string text) { message_queue_.put(std::move(text)); }
  // What the server told its link status (the tray's status line).
  link_status::state status() const { return status_.now(); }

 private:
  message_queue message_queue_;
  connection_set connected_clients_;
  link_status status_;
  allowed_origins_setting setting_;
  ws_limits limits_;
  unsigned short port_;
  std::jthread thread_;  // last: stopped and joined before the objects it uses go
};

}  // namespace tallisk::test
