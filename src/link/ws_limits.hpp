#pragma once

#include <chrono>
#include <cstddef>

namespace tallisk {

// The bounds the link puts on every page, so that no page (broken, frozen or hostile) can
// hold the server thread, a broadcast cycle or memory for ever. Production uses the
// defaults; tests shorten them.
struct ws_limits {
  // From the accepted TCP connection to the end of the WebSocket opening handshake,
  // including reading the HTTP upgrade request. A browser needs milliseconds on loopback;
  // the rest of the time is slack for a busy machine.
  std::chrono::milliseconds handshake_timeout{10'000};

  // A connection from which nothing has arrived for this long is closed. Halfway through,
  // the server sends a ping, and a live browser's pong counts as arrival, so only a page
  // that vanished without closing (or stopped answering) is cut off.
  std::chrono::milliseconds idle_timeout{30'000};

  // One broadcast send that has not completed by then closes its connection. The idle
  // timeout alone does not bound a send: a peer that keeps sending but never reads would
  // hold every broadcast cycle, and every notification behind it, indefinitely.
  std::chrono::milliseconds send_timeout{5'000};

  // The largest message a page may send. Notification requests are a few hundred bytes;
  // the bound keeps a page from making the program buffer without limit. A larger message
  // closes that connection with status 1009 (message too big).
  std::size_t max_message_size = 64 * 1024;

  // The largest HTTP upgrade request header block; a browser's is about 1 KiB.
  std::size_t max_request_header_size = 8 * 1024;
};

}  // namespace tallisk
