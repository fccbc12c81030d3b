#pragma once

#include <string_view>

namespace tallisk {

// What it means on this desktop that the system refused the program a port of its own to
// listen on (bind failing with "access denied": Windows' reserved port ranges, a Linux
// security policy), in whole English sentences marked for translation, with the port to be
// filled in as {port}.
struct port_refusal_texts {
  std::string_view status_line;  // the tray's status line
  std::string_view body;         // the notification: what happened and how to look into it
};
port_refusal_texts describe_port_refusal();

}  // namespace tallisk
