#pragma once

// What browser access writes, worked out apart from where it is written: the part the two
// desktops share.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tallisk {

// The browsers' policies (lists of origins) that let a page reach a program on the
// loopback without asking the user: Local Network Access (Chrome 139+, Edge 140+) and its
// loopback part (Chrome 146+). Browsers that do not know one ignore it.
inline constexpr std::array<std::string_view, 2> loopback_policies = {
    "LocalNetworkAccessAllowedForUrls", "LoopbackNetworkAllowedForUrls"};

// A list policy in the Windows registry is a key whose values "1", "2", ... each hold one
// entry (the browsers read every value with a number for a name). Given the values there
// now (name, text), the values that make every one of `origins` listed: an origin listed
// already gets none, each other one the lowest number no value uses (so the
// administrator's own values are never overwritten).
std::vector<std::pair<std::string, std::string>> list_values_to_add(
    const std::map<std::string, std::string>& present, const std::vector<std::string>& origins);

// The text of a managed policy file (JSON, as Chrome, Chromium and Edge read them on Linux)
// that sets each of `policies` to `origins`.
std::string managed_policy_file_text(const std::vector<std::string_view>& policies,
                                     const std::vector<std::string>& origins);

// What a managed policy file sets `policy` to: nothing when the file does not set it, or is
// not one the browser would read (not JSON, not an object); the strings of its list, where
// it sets it (entries that are not strings are left out). JSON as the browsers read it:
// comments and trailing commas allowed.
std::optional<std::vector<std::string>> list_in_policy_file(std::string_view text,
                                                            std::string_view policy);

}  // namespace tallisk
