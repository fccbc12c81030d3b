#include "app/settings.hpp"

#include "link/allowed_origins_policy.hpp"
#include "platform/places/settings_places.hpp"
#include "platform/places/settings_policy.hpp"

namespace tallisk {
namespace {

std::optional<allowed_origins_setting> policy_setting(policy_scope scope) {
  const std::optional<policy_value> policy = read_allowed_origins_policy(scope);
  if (!policy) return std::nullopt;
  if (!policy->problem.empty())
    return unreadable_allowed_origins_policy(policy->name, policy->problem);
  return parse_allowed_origins_policy(policy->text, policy->name);
}

}  // namespace

allowed_origins_setting load_settings(const file_path& program_dir,
                                      const std::optional<file_path>& settings_file) {
  for (const policy_scope scope : {policy_scope::machine, policy_scope::user})
    if (auto setting = policy_setting(scope)) return std::move(*setting);
  return settings_file ? load_allowed_origins_from(*settings_file)
                       : load_allowed_origins(settings_file_places(program_dir));
}

allowed_origins_setting load_machine_settings(const file_path& program_dir) {
  if (auto setting = policy_setting(policy_scope::machine)) return std::move(*setting);
  return load_allowed_origins(machine_settings_file_places(program_dir));
}

}  // namespace tallisk
