#pragma once

#include <string>
#include <string_view>

namespace tallisk {

// What it means on this desktop that the system refused the program a port of its own to
// listen on (bind failing with "access denied": Windows' reserved port ranges, a Linux
// security policy), in whole sentences with `port` filled in.
struct port_refusal_texts {
  std::string status_line;  // the tray's status line
  std::string body;         // the notification: what happened and how to look into it
};
port_refusal_texts describe_port_refusal(std::string_view port);

}  // namespace tallisk
