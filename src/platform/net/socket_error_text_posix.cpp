#include "platform/net/socket_error_text.hpp"

namespace tallisk {

std::string socket_error_text(const boost::system::error_code& error) { return error.message(); }

}  // namespace tallisk
