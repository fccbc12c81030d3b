#include "platform/net/port_refusal.hpp"

namespace tallisk {

port_refusal_texts describe_port_refusal(std::string_view port) {
  // An unprivileged port is refused only by a policy of the system (SELinux, AppArmor, a
  // seccomp or container profile), never because another program uses it.
  const std::string number(port);
  return {
      .status_line = "Not serving pages: the system does not allow port " + number,
      .body = "The system does not allow Tallisk to listen on port " + number +
              " (a security policy such as SELinux or AppArmor forbids it), so Tallisk serves "
              "no page.",
  };
}

}  // namespace tallisk
