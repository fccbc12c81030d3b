// The settings file and the origin grammar: no entry is accepted that a browser could not
// send as its Origin header. Each accepted entry is checked here against the form browsers
// write, re-derived independently of the program's own checks.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/ip/address_v6.hpp>

#include "link/settings_file.hpp"
#include "link/web_origin.hpp"

namespace {

[[noreturn]] void fail() { std::abort(); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A dotted-decimal IPv4 address as browsers write one: four numbers 0-255, no leading zero.
bool is_dotted_decimal(std::string_view host) {
  int parts = 0;
  for (std::string_view rest = host;; ++parts) {
    auto dot = rest.find('.');
    std::string_view part = rest.substr(0, dot);
    if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), is_digit))
      return false;
    if (part.size() > 1 && part.front() == '0') return false;
    if (std::stoi(std::string(part)) > 255) return false;
    if (dot == std::string_view::npos) return parts == 3;
    rest.remove_prefix(dot + 1);
  }
}

// Whether the last label of a host is one a URL parser reads as a number.
bool ends_in_a_number(std::string_view host) {
  auto dot = host.rfind('.');
  std::string_view last = dot == std::string_view::npos ? host : host.substr(dot + 1);
  if (!last.empty() && std::all_of(last.begin(), last.end(), is_digit)) return true;
  if (!last.starts_with("0x")) return false;
  return std::all_of(last.begin() + 2, last.end(),
                     [](char c) { return is_digit(c) || (c >= 'a' && c <= 'f'); });
}

// An IPv6 address as browsers write it: lower case, no leading zeros, no dotted tail, the
// longest run (the first of equals) of two or more zero pieces as "::".
bool is_browser_ipv6(std::string_view literal) {
  boost::system::error_code ec;
  auto address = boost::asio::ip::make_address_v6(std::string(literal), ec);
  if (ec || address.scope_id() != 0) return false;
  const auto bytes = address.to_bytes();
  unsigned pieces[8];
  for (int i = 0; i < 8; ++i) pieces[i] = unsigned{bytes[2 * i]} << 8 | bytes[2 * i + 1];
  int best_start = -1, best_length = 1;
  for (int i = 0; i < 8; ++i) {
    int length = 0;
    while (i + length < 8 && pieces[i + length] == 0) ++length;
    if (length > best_length) {
      best_start = i;
      best_length = length;
    }
  }
  std::string expected;
  char piece[8];
  for (int i = 0; i < 8; ++i) {
    if (i == best_start) {
      expected += "::";
      i += best_length - 1;
      continue;
    }
    if (!expected.empty() && expected.back() != ':') expected += ':';
    std::snprintf(piece, sizeof piece, "%x", pieces[i]);
    expected += piece;
  }
  return expected == literal;
}

void check_accepted(std::string_view origin) {
  std::string_view rest;
  std::string_view scheme;
  if (origin.starts_with("http://")) {
    scheme = "http";
    rest = origin.substr(7);
  } else if (origin.starts_with("https://")) {
    scheme = "https";
    rest = origin.substr(8);
  } else {
    fail();
  }
  if (rest.find_first_of("/?#@%*\\ \t") != std::string_view::npos) fail();
  for (char c : rest)
    if ((c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) < 0x21 ||
        static_cast<unsigned char>(c) >= 0x7F)
      fail();

  std::string_view host = rest;
  std::string_view port;
  if (rest.starts_with('[')) {
    auto close = rest.find(']');
    if (close == std::string_view::npos || !is_browser_ipv6(rest.substr(1, close - 1))) fail();
    host = rest.substr(0, close + 1);
    std::string_view after = rest.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') fail();
      port = after.substr(1);
      if (port.empty()) fail();
    }
  } else {
    auto colon = rest.find(':');
    host = rest.substr(0, colon);
    if (colon != std::string_view::npos) {
      port = rest.substr(colon + 1);
      if (port.empty()) fail();
    }
    if (host.empty() || host.find_first_of("[]:") != std::string_view::npos) fail();
    if (ends_in_a_number(host) && !is_dotted_decimal(host)) fail();
  }
  if (!port.empty()) {
    if (!std::all_of(port.begin(), port.end(), is_digit) || port.front() == '0' || port.size() > 5)
      fail();
    const int number = std::stoi(std::string(port));
    if (number > 65535) fail();
    if ((scheme == "http" && number == 80) || (scheme == "https" && number == 443)) fail();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The input as one origin, and as a whole settings file.
  if (!tallisk::web_origin_problem(text)) check_accepted(text);
  const auto setting = tallisk::parse_settings_file(text, "tallisk.conf");
  if (setting.problems.empty()) {
    for (const auto& origin : setting.allowed_origins) {
      if (tallisk::web_origin_problem(origin)) fail();
      check_accepted(origin);
    }
  } else if (setting.allowed_origins !=
             std::vector<std::string>{std::string(tallisk::default_allowed_origin)}) {
    fail();  // a broken file never widens nor empties the list
  }
  return 0;
}
