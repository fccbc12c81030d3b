// Windows' error texts as the program writes them: UTF-8 from the wide functions, the number
// with them, and words where the system has none.
#include "platform/win/text_win.hpp"

#include <gtest/gtest.h>

#include <string>
#include <system_error>

#include <boost/asio/error.hpp>

#include "platform/net/socket_error_text.hpp"

namespace tallisk::win {
namespace {

std::string wide_system_text(DWORD error) {
  wchar_t* message = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::wstring text(message, message ? length : 0);
  LocalFree(message);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
    text.pop_back();
  return utf8_from_wide(text);
}

TEST(error_text, is_the_systems_wide_text_in_utf8_with_the_number) {
  for (const DWORD error :
       {DWORD{ERROR_ACCESS_DENIED}, DWORD{ERROR_FILE_NOT_FOUND}, DWORD{ERROR_SHARING_VIOLATION}}) {
    const std::string system = wide_system_text(error);
    ASSERT_FALSE(system.empty()) << error;
    EXPECT_EQ(error_text(error), system + " (" + std::to_string(error) + ")");
  }
}

TEST(error_text, says_in_words_what_happened_where_the_system_has_no_text) {
  // Each of these names what happened, whether in the system's words or the program's own:
  // never "Unknown error (10048)".
  const struct {
    DWORD error;
    const char* own_words;
  } cases[] = {
      {WSAEADDRINUSE, "the address and port are in use by another program (10048)"},
      {WSAEACCES, "the system refused access to the socket (the port may be reserved) (10013)"},
      {WSAEADDRNOTAVAIL, "the address is not one of this computer's (10049)"},
      {WSAECONNRESET, "the connection was reset by the other side (10054)"},
  };
  for (const auto& c : cases) {
    const std::string system = wide_system_text(c.error);
    const std::string expected =
        system.empty() ? c.own_words : system + " (" + std::to_string(c.error) + ")";
    EXPECT_EQ(error_text(c.error), expected);
  }
  // A code no system has a text for.
  EXPECT_EQ(error_text(0x2000ABCD), "an error Windows has no text for (0x2000ABCD)");
}

TEST(error_text, the_error_category_gives_it_to_what_the_program_throws) {
  const std::system_error error(ERROR_ACCESS_DENIED, error_category(), "cannot open the log");
  EXPECT_EQ(std::string(error.what()), "cannot open the log: " + error_text(ERROR_ACCESS_DENIED));
  // Compared as std::system_category()'s codes are.
  EXPECT_EQ(
      error.code() == std::errc::permission_denied,
      std::error_code(ERROR_ACCESS_DENIED, std::system_category()) == std::errc::permission_denied);
}

TEST(socket_error_text, gives_a_socket_errors_windows_text) {
  for (const boost::system::error_code error :
       {boost::system::error_code(boost::asio::error::address_in_use),
        boost::system::error_code(boost::asio::error::access_denied)}) {
    EXPECT_EQ(socket_error_text(error), error_text(static_cast<DWORD>(error.value())));
    EXPECT_EQ(socket_error_text(error).find("Unknown error"), std::string::npos);
  }
}

}  // namespace
}  // namespace tallisk::win
