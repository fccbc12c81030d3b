#pragma once

namespace tallisk {

// The port on 127.0.0.1 that pages connect to, ws://127.0.0.1:8765/: fixed, as every
// page's code names it.
inline constexpr unsigned short ws_link_port = 8765;

}  // namespace tallisk
