#include "platform/net/port_refusal.hpp"

#include "text/translation.hpp"

namespace tallisk {

port_refusal_texts describe_port_refusal() {
  // An unprivileged port is refused only by a policy of the system (SELinux, AppArmor, a
  // seccomp or container profile), never because another program uses it.
  return {
      .status_line = tr_noop("Not serving pages: the system does not allow port {port}"),
      .body = tr_noop(
          "The system does not allow Tallisk to listen on port {port} (a security policy such "
          "as SELinux or AppArmor forbids it), so Tallisk serves no page."),
  };
}

}  // namespace tallisk
