#include "platform/net/port_refusal.hpp"

#include "text/translation.hpp"

namespace tallisk {

port_refusal_texts describe_port_refusal() {
  // Hyper-V, WSL 2 and Docker have Windows set aside ranges of ports; a program is refused
  // any port in them (WSAEACCES), whether or not anything uses it.
  return {
      .status_line = tr_noop("Not serving pages: Windows has reserved port {port}"),
      .body = tr_noop(
          "Windows has reserved port {port} for its own use (Hyper-V, WSL 2 and Docker reserve "
          "ranges of ports), so Tallisk serves no page. To see the reserved ranges, run "
          "\"netsh int ipv4 show excludedportrange protocol=tcp\" in a command prompt; "
          "restarting Windows often frees the port."),
  };
}

}  // namespace tallisk
