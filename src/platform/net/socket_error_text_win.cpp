#include "platform/net/socket_error_text.hpp"

#include "platform/win/text_win.hpp"

namespace tallisk {

std::string socket_error_text(const boost::system::error_code& error) {
  // Socket errors are Windows error codes (WSAEADDRINUSE, ...): their text comes wide, in
  // UTF-8, with words of the program's own where the system has none.
  if (error.category() == boost::system::system_category())
    return win::error_text(static_cast<DWORD>(error.value()));
  return error.message();
}

}  // namespace tallisk
