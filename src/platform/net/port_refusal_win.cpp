#include "platform/net/port_refusal.hpp"

namespace tallisk {

port_refusal_texts describe_port_refusal(std::string_view port) {
  // Hyper-V, WSL 2 and Docker have Windows set aside ranges of ports; a program is refused
  // any port in them (WSAEACCES), whether or not anything uses it.
  const std::string number(port);
  return {
      .status_line = "Not serving pages: Windows has reserved port " + number,
      .body = "Windows has reserved port " + number +
              " for its own use (Hyper-V, WSL 2 and Docker reserve ranges of ports), so Tallisk "
              "serves no page. To see the reserved ranges, run "
              "\"netsh int ipv4 show excludedportrange protocol=tcp\" in a command prompt; "
              "restarting Windows often frees the port.",
  };
}

}  // namespace tallisk
