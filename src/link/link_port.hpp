#pragma once

#include <string_view>

namespace tallisk {

// The port on 127.0.0.1 that pages connect to, ws://127.0.0.1:8765/: fixed, as every page's
// code names it. Written once, as text, so that the texts that name it (the help, the tray's
// status line, the notice of a port held by another program) are put together with it when
// the program is compiled, costing nothing when it runs.
#define TALLISK_LINK_PORT "8765"

// The same port as a number, for the socket.
inline constexpr unsigned short ws_link_port = [] {
  unsigned port = 0;
  for (const char digit : std::string_view(TALLISK_LINK_PORT)) port = port * 10 + (digit - '0');
  return static_cast<unsigned short>(port);
}();

}  // namespace tallisk
