#pragma once

#include <optional>
#include <string>

namespace tallisk {

// Whose policy: the computer's, which wins, or the signed-in user's.
enum class policy_scope { machine, user };

// A policy value as an administrator set it.
struct policy_value {
  // Where it was read, as administrators name it, e.g.
  // "HKLM\SOFTWARE\Policies\Tallisk\AllowedOrigins".
  std::string name;
  // Its text, as UTF-8; empty when it is not a text.
  std::string text;
  // Why it cannot be read as a text (another type, unreadable, too long); empty when it can.
  std::string problem;
};

// The administrator's policy AllowedOrigins of `scope`, or nothing when none is set. On
// Windows the value AllowedOrigins (REG_SZ) under HKLM or HKCU\SOFTWARE\Policies\Tallisk,
// where Group Policy, Intune and the MSI put it. Linux desktops keep what an administrator
// sets for everyone in the system-wide settings file instead: there is never a policy.
std::optional<policy_value> read_allowed_origins_policy(policy_scope scope);

}  // namespace tallisk
