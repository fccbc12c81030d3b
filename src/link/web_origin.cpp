#include "link/web_origin.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/address_v6.hpp>

#include "link/quoted.hpp"

namespace tallisk {

namespace {

bool is_host_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(),
                                      [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::string> ipv6_problem(std::string_view literal, const std::string& subject) {
  boost::system::error_code ec;
  auto address = boost::asio::ip::make_address_v6(std::string(literal), ec);
  if (ec) return subject + " has an invalid IPv6 address";
  // Browsers write IPv6 hosts in one canonical form; any other spelling never matches.
  if (address.to_string() != literal)
    return subject + " must write the address as browsers do: [" + address.to_string() + "]";
  return std::nullopt;
}

std::optional<std::string> host_name_problem(std::string_view host, const std::string& subject) {
  if (host.empty()) return subject + " has no host";
  for (char c : host) {
    if (is_host_char(c)) continue;
    if (c >= 'A' && c <= 'Z') return subject + " must have its host in lower case, as browsers send it";
    if (static_cast<unsigned char>(c) >= 0x80)
      return subject + " must write an international host name in its xn-- form";
    return subject + " has the character " + quoted(std::string_view(&c, 1)) +
           ", which a host name cannot hold";
  }
  if (host.size() > 253) return subject + " has a host name longer than 253 characters";
  std::string_view last_label;
  for (std::string_view rest = host;;) {
    auto dot = rest.find('.');
    std::string_view label = rest.substr(0, dot);
    if (label.empty()) return subject + " has an empty part in its host name";
    if (label.size() > 63) return subject + " has a host name part longer than 63 characters";
    if (label.front() == '-' || label.back() == '-')
      return subject + " has a host name part that starts or ends with '-'";
    last_label = label;
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  // A host whose last part is a number is read by browsers as an IPv4 address.
  if (all_digits(last_label)) {
    boost::system::error_code ec;
    auto address = boost::asio::ip::make_address_v4(std::string(host), ec);
    if (ec || address.to_string() != host) return subject + " has an invalid IPv4 address";
  }
  return std::nullopt;
}

std::optional<std::string> port_problem(std::string_view port, std::string_view scheme,
                                        const std::string& subject) {
  if (!all_digits(port) || port.size() > 5 || port.front() == '0')
    return subject + " has an invalid port " + quoted(port);
  int number = std::atoi(std::string(port).c_str());
  if (number > 65535) return subject + " has a port above 65535";
  if ((scheme == "http" && number == 80) || (scheme == "https" && number == 443))
    return subject + " names the default port " + std::string(port) +
           ", which browsers leave out: remove it";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> web_origin_problem(std::string_view origin) {
  const std::string subject = quoted(origin);
  if (origin == "null") return subject + " is the origin of local files and sandboxed pages, which any page can claim";
  auto separator = origin.find("://");
  if (separator == std::string_view::npos)
    return subject + " is not a web origin such as https://vemora.com";
  std::string_view scheme = origin.substr(0, separator);
  if (scheme != "http" && scheme != "https") {
    std::string lower(scheme);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "http" || lower == "https")
      return subject + " must have its scheme in lower case, as browsers send it";
    return subject + " has the scheme " + quoted(scheme) + "; only http and https pages connect";
  }
  std::string_view authority = origin.substr(separator + 3);
  if (authority.find('*') != std::string_view::npos)
    return subject + " has a wildcard: list each origin in full";
  if (authority.find('/') != std::string_view::npos)
    return subject + " has a path or a trailing slash";
  if (authority.find_first_of("?#") != std::string_view::npos)
    return subject + " has a query or a fragment";
  if (authority.find('@') != std::string_view::npos) return subject + " has a user name";

  std::string_view port;
  bool has_port = false;
  if (authority.starts_with('[')) {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return subject + " has an unclosed IPv6 address";
    if (auto problem = ipv6_problem(authority.substr(1, close - 1), subject)) return problem;
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return subject + " has text after its IPv6 address";
      has_port = true;
      port = after.substr(1);
    }
  } else {
    auto colon = authority.find(':');
    if (auto problem = host_name_problem(authority.substr(0, colon), subject)) return problem;
    if (colon != std::string_view::npos) {
      has_port = true;
      port = authority.substr(colon + 1);
    }
  }
  if (has_port) return port_problem(port, scheme, subject);
  return std::nullopt;
}

}  // namespace tallisk
