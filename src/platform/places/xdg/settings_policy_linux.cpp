#include "platform/places/settings_policy.hpp"

namespace tallisk {

std::optional<policy_value> read_allowed_origins_policy(policy_scope) { return std::nullopt; }

}  // namespace tallisk
