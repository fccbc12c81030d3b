#pragma once

#include <string>

#include <boost/system/error_code.hpp>

namespace tallisk {

// The system's words for an error of a socket, in UTF-8, for the log and the user; never a
// bare number where the system has no text (Wine has none for most socket errors).
std::string socket_error_text(const boost::system::error_code& error);

}  // namespace tallisk
