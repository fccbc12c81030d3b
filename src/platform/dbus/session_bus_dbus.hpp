#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace tallisk {

// Why the session bus cannot be reached, in words for a person.
class no_session_bus : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A connection to the user's session bus on which every call gives up after `call_timeout`.
// A bus that is missing, refuses us, or does not answer within `call_timeout` is a
// no_session_bus error, never a wait without end.
std::unique_ptr<sdbus::IConnection> connect_session_bus(std::chrono::milliseconds call_timeout);

}  // namespace tallisk
