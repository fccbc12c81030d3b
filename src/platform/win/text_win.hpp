#pragma once

// Text between the program's UTF-8 and the UTF-16 of Windows' wide functions.

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>

namespace tallisk::win {

// UTF-8 to UTF-16. Bytes that are not UTF-8 become U+FFFD as text/utf8.hpp says.
std::wstring wide_from_utf8(std::string_view utf8);

// UTF-16 to UTF-8. Each lone surrogate becomes U+FFFD.
std::string utf8_from_wide(std::wstring_view wide);

// `text` made to fit a fixed buffer of `capacity` units that ends with a NUL: cut on a
// character boundary and ended with "…" when too long. NULs inside become U+FFFD, so that
// nothing after them is lost.
std::wstring fit_buffer(std::wstring text, std::size_t capacity);

// Windows' own words for an error code, in UTF-8, with the number, e.g. "Access is denied.
// (5)". Where the system has no text for it (Wine has none for most socket errors), words of
// the program's own for the common ones ("the address and port are in use by another
// program (10048)"), else a sentence saying there is none, never a bare number.
std::string error_text(DWORD error);

// The category of Windows' error codes for the std::system_error this program throws: its
// message() is error_text, where std::system_category()'s is in the ANSI code page (mingw's
// libstdc++ calls FormatMessageA), which the UTF-8 log and notifications cannot carry. Codes
// compare with std::errc values as std::system_category()'s do.
const std::error_category& error_category();

}  // namespace tallisk::win
