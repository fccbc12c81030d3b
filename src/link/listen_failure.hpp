#pragma once

#include <string>
#include <string_view>

#include <boost/system/error_code.hpp>

namespace tallisk {

// Why the link server does not listen on its port, in the kinds a user is told apart.
enum class listen_failure {
  none,                 // it listens, or has not tried yet
  port_in_use,          // another program holds the port
  port_refused,         // the system does not allow the port (Windows' reserved ranges)
  address_unavailable,  // this computer has no 127.0.0.1 (its loopback interface is down)
  other,                // anything else, told in the system's words
};

listen_failure classify_listen_error(const boost::system::error_code& error);

// What the user is told, once, when the server cannot listen: in the user's language, or in
// English `for_the_log`. `holder` says whose program holds the port (describe_port_holder's
// English), for port_in_use; `error_words` is the system's text of the error, for other.
struct listen_failure_notice {
  std::string title;
  std::string body;
};
listen_failure_notice describe_listen_failure(listen_failure failure, std::string_view holder,
                                              std::string_view error_words,
                                              bool for_the_log = false);

// The tray's status line while the server does not listen, in the user's language.
std::string not_listening_line(listen_failure failure);

}  // namespace tallisk
