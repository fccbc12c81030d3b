#pragma once

#include <string>
#include <vector>

namespace tallisk {

// What browser access did, for the administrator who asked.
struct browser_access_result {
  // One line for each browser and policy: what was written, found or removed, or why not.
  std::vector<std::string> lines;
  // False when something could not be done; `lines` say what.
  bool complete = true;
};

// The browsers' policies that let pages of `origins` reach a program on this computer's
// loopback without asking each user (Local Network Access): LocalNetworkAccessAllowedForUrls
// and LoopbackNetworkAllowedForUrls, for every user of the machine, in Chrome, Chromium and
// Edge. Nothing else is written. Whatever an earlier call wrote is removed first; what it
// writes now is remembered, so that withdraw_browser_access() removes exactly that.
// On Windows: values 1, 2, ... under HKLM\SOFTWARE\Policies\<browser>\<policy>, at numbers no
// other value uses, beside the values already there, for origins not already listed; the
// record is under HKLM\SOFTWARE\Tallisk\BrowserAccess. On Linux: a file of its own in each
// browser's managed policy folder; a policy that another file there sets already is left to
// that file (the browser reads only one file's list of a policy) and named in `lines`; the
// record is /var/lib/tallisk/browser-access. Needs administrator (root) rights.
browser_access_result allow_in_browsers(const std::vector<std::string>& origins);

// Removes what allow_in_browsers() wrote and recorded, and nothing else: a value changed
// since then is left alone.
browser_access_result withdraw_browser_access();

}  // namespace tallisk
