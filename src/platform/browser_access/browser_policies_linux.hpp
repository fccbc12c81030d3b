#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/browser_access/browser_policies.hpp"

namespace tallisk {

// The browsers whose managed policy folders browser access writes into, each with the
// folder below the machine's root: Chromium's /etc/chromium/policies/managed, Chrome's
// /etc/opt/chrome/policies/managed and Edge's /etc/opt/edge/policies/managed.
struct policy_folder {
  std::string browser;
  std::filesystem::path folder;
};
std::vector<policy_folder> managed_policy_folders();

// The name of browser access's own file in each folder.
inline constexpr const char* browser_access_file_name = "tallisk-browser-access.json";

// allow_in_browsers() and withdraw_browser_access() with every path below `root` ("/" for
// the machine itself; a folder of a test's own elsewhere): the policy folders, and the
// record in var/lib/tallisk/browser-access.
browser_access_result allow_in_browsers_under(const std::filesystem::path& root,
                                              const std::vector<std::string>& origins);
browser_access_result withdraw_browser_access_under(const std::filesystem::path& root);

}  // namespace tallisk
