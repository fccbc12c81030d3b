#pragma once

#include <string>
#include <string_view>

#include "link/allowed_origins.hpp"

namespace tallisk {

// The setting an administrator's policy gives: `text` is the policy's value, the same list
// as a settings file's allowed_origins ("https://a.example, https://b.example"), and
// `policy` names it in problems and in the log. A value that is not such a list is a
// problem like a broken settings file: the default is used.
allowed_origins_setting parse_allowed_origins_policy(std::string_view text,
                                                     const std::string& policy);

// The setting when the policy is set but cannot be read as text at all (a number where a
// text belongs): `what` says why.
allowed_origins_setting unreadable_allowed_origins_policy(const std::string& policy,
                                                          const std::string& what);

}  // namespace tallisk
