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
  std::vector<std::string> problems;
  std::vector<std::string> origins =
      parse_origin_list(list, [&](const std::string& what) { problems.push_back(what); });
  if (problems.empty()) {
    setting.allowed_origins = std::move(origins);
    return setting;
  }
  for (const auto& what : problems) setting.problems.push_back(policy + ": " + what);
  return setting;
}

allowed_origins_setting unreadable_allowed_origins_policy(const std::string& policy,
                                                          const std::string& what) {
  allowed_origins_setting setting;
  setting.policy = policy;
  setting.problems.push_back(policy + ": " + what);
  return setting;
}

}  // namespace tallisk
