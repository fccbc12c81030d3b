#include "link/web_origin.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <boost/asio/ip/address_v6.hpp>

#include "link/quoted.hpp"
#include "text/translation.hpp"

namespace tallisk {

namespace {

// What a browser's URL parser keeps in a host as it is; '_' among them (http://my_host:8000).
bool is_host_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
}

bool all_digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A host is checked, then, if a browser would write it differently, given in the form the
// browser writes (`canonical`), so that the refusal can name the entry that would match.
struct host_check {
  std::optional<shown_text> problem;
  std::optional<std::string> canonical;
};

// A problem of the origin `subject` (quoted), which the text names as {origin}.
shown_text about(const std::string& subject, std::string_view text,
                 std::vector<shown_text::piece> more = {}) {
  shown_text problem{text, {{"origin", subject}}};
  for (auto& piece : more) problem.pieces.push_back(std::move(piece));
  return problem;
}

host_check refused(shown_text problem) { return {std::move(problem), std::nullopt}; }

// One part of a host read as browsers read IPv4 numbers: decimal, "0x" hexadecimal (an
// empty "0x" is zero) or, with a leading zero, octal. Values beyond 32 bits are no address.
std::optional<std::uint64_t> ipv4_number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  unsigned radix = 10;
  if (part.starts_with("0x")) {
    radix = 16;
    part.remove_prefix(2);
  } else if (part.size() > 1 && part.front() == '0') {
    radix = 8;
    part.remove_prefix(1);
  }
  std::uint64_t value = 0;
  for (char c : part) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9')
      digit = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
      digit = static_cast<unsigned>(c - 'a' + 10);
    else
      return std::nullopt;
    if (digit >= radix) return std::nullopt;
    value = value * radix + digit;
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return value;
}

// Whether `part` is written as such a number, whatever its value: decimal digits, or "0x"
// and hexadecimal digits. A value too large for an address does not make it a name.
bool looks_like_ipv4_number(std::string_view part) {
  if (!part.empty() && all_digits(part)) return true;
  if (!part.starts_with("0x")) return false;
  return std::all_of(part.begin() + 2, part.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A host whose last part is a number in any of those forms is an IPv4 address to a
// browser, which writes it in dotted decimal; one that is not a valid address makes the
// browser refuse the page's URL, so no page could ever have it as its origin.
std::optional<host_check> ipv4_check(std::string_view host, std::string_view last_label,
                                     const std::string& subject) {
  if (!looks_like_ipv4_number(last_label)) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (std::string_view rest = host;;) {
    auto dot = rest.find('.');
    auto number = ipv4_number(rest.substr(0, dot));
    if (!number || numbers.size() == 4)
      return refused(about(subject, tr_noop("{origin} ends in a number, so browsers read its host "
                                            "as an IPv4 address, and it is not a valid one")));
    numbers.push_back(*number);
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  std::uint64_t address = 0;
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255)
      return refused(about(subject, tr_noop("{origin} has an invalid IPv4 address")));
    address |= numbers[i] << (8 * (3 - i));
  }
  const unsigned last_bits = 8 * static_cast<unsigned>(5 - numbers.size());
  if (last_bits < 32 && numbers.back() >> last_bits != 0)
    return refused(about(subject, tr_noop("{origin} has an invalid IPv4 address")));
  address |= numbers.back();
  std::string dotted;
  for (int shift = 24; shift >= 0; shift -= 8) {
    if (!dotted.empty()) dotted += '.';
    dotted += std::to_string((address >> shift) & 0xFF);
  }
  if (dotted == host) return host_check{};
  return host_check{std::nullopt, dotted};
}

host_check host_name_check(std::string_view host, const std::string& subject) {
  if (host.empty()) return refused(about(subject, tr_noop("{origin} has no host")));
  for (char c : host) {
    if (is_host_char(c)) continue;
    if (c >= 'A' && c <= 'Z')
      return refused(about(
          subject, tr_noop("{origin} must have its host in lower case, as browsers send it")));
    if (static_cast<unsigned char>(c) >= 0x80)
      return refused(about(
          subject, tr_noop("{origin} must write an international host name in its xn-- form")));
    return refused(about(
        subject, tr_noop("{origin} has the character {character}, which a host name cannot hold"),
        {{"character", quoted(std::string_view(&c, 1))}}));
  }
  if (host.size() > 253)
    return refused(about(subject, tr_noop("{origin} has a host name longer than 253 characters")));
  std::string_view last_label;
  for (std::string_view rest = host;;) {
    auto dot = rest.find('.');
    std::string_view label = rest.substr(0, dot);
    if (label.empty())
      return refused(about(subject, tr_noop("{origin} has an empty part in its host name")));
    if (label.size() > 63)
      return refused(
          about(subject, tr_noop("{origin} has a host name part longer than 63 characters")));
    if (label.front() == '-' || label.back() == '-')
      return refused(
          about(subject, tr_noop("{origin} has a host name part that starts or ends with '-'")));
    last_label = label;
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  if (auto check = ipv4_check(host, last_label, subject)) return *check;
  return {};
}

// An IPv6 address as browsers write it: lower-case hexadecimal pieces without leading
// zeros, the first longest run of two or more zero pieces written "::", and never dotted
// IPv4 notation ("::ffff:127.0.0.1" is written "::ffff:7f00:1").
std::string browser_ipv6_text(const boost::asio::ip::address_v6::bytes_type& bytes) {
  std::array<unsigned, 8> pieces{};
  for (std::size_t i = 0; i < 8; ++i) pieces[i] = unsigned{bytes[2 * i]} << 8 | bytes[2 * i + 1];
  std::size_t compress = pieces.size(), best = 1;
  for (std::size_t i = 0; i < pieces.size();) {
    std::size_t run = 0;
    while (i + run < pieces.size() && pieces[i + run] == 0) ++run;
    if (run > best) {
      best = run;
      compress = i;
    }
    i += run == 0 ? 1 : run;
  }
  constexpr std::string_view hex = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i == compress) {
      text += i == 0 ? "::" : ":";
      i += best - 1;
      continue;
    }
    bool digits = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      unsigned digit = (pieces[i] >> shift) & 0xFu;
      if (digit == 0 && !digits && shift != 0) continue;
      digits = true;
      text += hex[digit];
    }
    if (i != pieces.size() - 1) text += ':';
  }
  return text;
}

host_check ipv6_check(std::string_view literal, const std::string& subject) {
  if (literal.find('%') != std::string_view::npos)
    return refused(about(subject, tr_noop("{origin} has a zone index ('%...') in its IPv6 address, "
                                          "which browsers never send in an origin")));
  boost::system::error_code ec;
  auto address = boost::asio::ip::make_address_v6(std::string(literal), ec);
  if (ec) return refused(about(subject, tr_noop("{origin} has an invalid IPv6 address")));
  const std::string text = browser_ipv6_text(address.to_bytes());
  if (text == literal) return {};
  // Appended piece by piece: GCC 12 at -O3 warns wrongly (-Wrestrict) about "[" + string.
  std::string bracketed(1, '[');
  bracketed += text;
  bracketed += ']';
  return {std::nullopt, bracketed};
}

std::optional<shown_text> port_problem(std::string_view port, std::string_view scheme,
                                       const std::string& subject) {
  if (!all_digits(port) || port.size() > 5 || port.front() == '0')
    return about(subject, tr_noop("{origin} has an invalid port {port}"), {{"port", quoted(port)}});
  int number = std::atoi(std::string(port).c_str());
  if (number > 65535) return about(subject, tr_noop("{origin} has a port above 65535"));
  if ((scheme == "http" && number == 80) || (scheme == "https" && number == 443))
    return about(
        subject,
        tr_noop("{origin} names the default port {port}, which browsers leave out: remove it"),
        {{"port", std::string(port)}});
  return std::nullopt;
}

}  // namespace

std::optional<shown_text> web_origin_problem_text(std::string_view origin) {
  const std::string subject = quoted(origin);
  if (origin == "null")
    return about(
        subject,
        tr_noop(
            "{origin} is the origin of local files and sandboxed pages, which any page can claim"));
  auto separator = origin.find("://");
  if (separator == std::string_view::npos)
    return about(subject, tr_noop("{origin} is not a web origin such as https://vemora.com"));
  std::string_view scheme = origin.substr(0, separator);
  if (scheme != "http" && scheme != "https") {
    std::string lower(scheme);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "http" || lower == "https")
      return about(subject,
                   tr_noop("{origin} must have its scheme in lower case, as browsers send it"));
    return about(subject,
                 tr_noop("{origin} has the scheme {scheme}; only http and https pages connect"),
                 {{"scheme", quoted(scheme)}});
  }
  std::string_view authority = origin.substr(separator + 3);
  if (authority.find('*') != std::string_view::npos)
    return about(subject, tr_noop("{origin} has a wildcard: list each origin in full"));
  if (authority.find('/') != std::string_view::npos)
    return about(subject, tr_noop("{origin} has a path or a trailing slash"));
  if (authority.find_first_of("?#") != std::string_view::npos)
    return about(subject, tr_noop("{origin} has a query or a fragment"));
  if (authority.find('@') != std::string_view::npos)
    return about(subject, tr_noop("{origin} has a user name"));

  std::string_view port;
  bool has_port = false;
  host_check host;
  if (authority.starts_with('[')) {
    auto close = authority.find(']');
    if (close == std::string_view::npos)
      return about(subject, tr_noop("{origin} has an unclosed IPv6 address"));
    host = ipv6_check(authority.substr(1, close - 1), subject);
    if (host.problem) return host.problem;
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':')
        return about(subject, tr_noop("{origin} has text after its IPv6 address"));
      has_port = true;
      port = after.substr(1);
    }
  } else {
    auto colon = authority.find(':');
    host = host_name_check(authority.substr(0, colon), subject);
    if (host.problem) return host.problem;
    if (colon != std::string_view::npos) {
      has_port = true;
      port = authority.substr(colon + 1);
    }
  }
  if (has_port) {
    if (auto problem = port_problem(port, scheme, subject)) return problem;
  }
  if (host.canonical) {
    std::string as_sent = std::string(scheme) + "://" + *host.canonical;
    if (has_port) as_sent += ":" + std::string(port);
    return about(subject,
                 tr_noop("{origin} is not how browsers write that address; they send {as_sent}"),
                 {{"as_sent", quoted(as_sent)}});
  }
  return std::nullopt;
}

std::optional<std::string> web_origin_problem(std::string_view origin) {
  auto problem = web_origin_problem_text(origin);
  if (!problem) return std::nullopt;
  return problem->for_the_log();
}

}  // namespace tallisk
