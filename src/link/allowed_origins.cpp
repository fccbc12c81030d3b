#include "link/allowed_origins.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/address_v6.hpp>

namespace tallisk {

namespace fs = std::filesystem;

namespace {

// A settings file is a few lines; anything larger is not one, and is not read into memory.
constexpr std::size_t max_config_size = 64 * 1024;
// A file that is not a settings file at all would otherwise give one problem per line.
constexpr std::size_t max_reported_problems = 5;

constexpr std::string_view blanks = " \t\r";  // \r: files saved with Windows line ends

std::string_view trim(std::string_view text) {
  auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

// Quotes user text for a message: bounded in length and free of control characters, so a
// binary file cannot garble a terminal or a notification.
std::string quoted(std::string_view text) {
  constexpr std::size_t shown = 60;
  std::string result = "'";
  for (char c : text.substr(0, shown))
    result += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  if (text.size() > shown) result += "...";
  return result + "'";
}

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

origin_setting parse_origin_config(std::string_view text, const fs::path& file) {
  std::vector<std::string> origins;
  std::vector<std::string> problems;
  std::size_t setting_line = 0;
  auto problem_at = [&](std::size_t line, const std::string& what) {
    problems.push_back(file.string() + ":" + std::to_string(line) + ": " + what);
  };

  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // as some editors save
  std::size_t line_number = 0;
  while (!text.empty()) {
    ++line_number;
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // An origin never holds '#', so a comment may also follow a setting.
    line = trim(line.substr(0, line.find('#')));
    if (line.empty()) continue;

    auto equals = line.find('=');
    if (equals == std::string_view::npos) {
      problem_at(line_number, "expected 'allowed_origins = <origin>, <origin>...', found " +
                                  quoted(line));
      continue;
    }
    std::string_view key = trim(line.substr(0, equals));
    std::string_view value = trim(line.substr(equals + 1));
    if (key != "allowed_origins") {
      problem_at(line_number, "unknown setting " + quoted(key) + " (the one setting is allowed_origins)");
      continue;
    }
    if (setting_line != 0) {
      problem_at(line_number, "allowed_origins is given again (first on line " +
                                  std::to_string(setting_line) + ")");
      continue;
    }
    setting_line = line_number;
    std::size_t entries = 0;
    for (std::string_view rest = value; !rest.empty();) {
      auto start = rest.find_first_not_of(", \t");
      if (start == std::string_view::npos) break;
      rest.remove_prefix(start);
      auto stop = rest.find_first_of(", \t");
      std::string_view entry = rest.substr(0, stop);
      rest.remove_prefix(stop == std::string_view::npos ? rest.size() : stop);
      ++entries;
      if (auto problem = web_origin_problem(entry))
        problem_at(line_number, *problem);
      else
        origins.emplace_back(entry);
    }
    if (entries == 0)
      problem_at(line_number, "allowed_origins lists no origin");
  }

  origin_setting result;
  if (!problems.empty()) {
    if (problems.size() > max_reported_problems) {
      auto more = problems.size() - max_reported_problems;
      problems.resize(max_reported_problems);
      problems.push_back(file.string() + ": and " + std::to_string(more) + " more problems");
    }
    result.problems = std::move(problems);
  } else if (setting_line != 0) {
    result.allowed_origins = std::move(origins);
  }
  return result;
}

origin_setting load_allowed_origins(const std::vector<fs::path>& candidates) {
  auto failed = [](const fs::path& file, const std::string& what) {
    origin_setting result;
    result.problems.push_back(file.string() + ": " + what);
    return result;
  };
  for (const auto& file : candidates) {
    std::error_code ec;
    auto status = fs::status(file, ec);
    if (status.type() == fs::file_type::not_found) continue;
    if (ec) return failed(file, "cannot be examined: " + ec.message());
    if (!fs::is_regular_file(status)) return failed(file, "is not a regular file");

    std::ifstream in(file, std::ios::binary);
    std::string text;
    if (in) {
      text.resize(max_config_size + 1);
      in.read(text.data(), static_cast<std::streamsize>(text.size()));
      text.resize(static_cast<std::size_t>(in.gcount()));
    }
    if (!in && !in.eof()) return failed(file, "cannot be read");
    if (text.size() > max_config_size)
      return failed(file, "is larger than " + std::to_string(max_config_size / 1024) +
                              " KiB, so it is not a settings file");
    return parse_origin_config(text, file);
  }
  return {};
}

std::optional<fs::path> xdg_config_file(const char* xdg_config_home, const char* home) {
  auto file_under = [](const fs::path& base) { return base / "tallisk" / config_file_name; };
  if (xdg_config_home && fs::path(xdg_config_home).is_absolute())
    return file_under(xdg_config_home);
  if (home && fs::path(home).is_absolute()) return file_under(fs::path(home) / ".config");
  return std::nullopt;
}

std::vector<fs::path> config_file_places(const fs::path& program_dir) {
  std::vector<fs::path> places;
#ifndef _WIN32
  // Windows users expect settings beside the program; elsewhere the XDG place comes first.
  if (auto user_file = xdg_config_file(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")))
    places.push_back(*user_file);
#endif
  // An unknown program folder (empty) offers no place.
  if (!program_dir.empty()) places.push_back(program_dir / config_file_name);
  return places;
}

std::string describe_origin_problems(const origin_setting& setting) {
  std::string text;
  for (const auto& problem : setting.problems) text += problem + "\n";
  text += "Until this is fixed, only pages from ";
  text += default_allowed_origin;
  text += " can connect.";
  return text;
}

}  // namespace tallisk
