#include "link/allowed_origins_policy.hpp"

#include <vector>

#include "link/settings_file.hpp"

namespace tallisk {

allowed_origins_setting parse_allowed_origins_policy(std::string_view text,
                                                     const std::string& policy) {
  allowed_origins_setting setting;
  setting.policy = policy;
  // A list of origins has no line breaks; one pasted in with them is still that list.
  std::string list(text);
  for (char& c : list)
    if (c == '\r' || c == '\n') c = ' ';
  std::vector<std::string> origins =
      parse_origin_list(list, [&](const shown_text& what) { add_problem(setting, policy, what); });
  if (setting.problems.empty()) setting.allowed_origins = std::move(origins);
  return setting;
}

allowed_origins_setting unreadable_allowed_origins_policy(const std::string& policy,
                                                          const std::string& what) {
  allowed_origins_setting setting;
  setting.policy = policy;
  // The system's own words, as it gave them.
  add_problem(setting, policy, {"{what}", {{"what", what, true}}});
  return setting;
}

}  // namespace tallisk
