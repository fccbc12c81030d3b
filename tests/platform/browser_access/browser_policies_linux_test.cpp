// Browser access on Linux, below a folder of the test's own standing for "/": the managed
// policy files of Chromium, Chrome and Edge written with the modes the browsers demand, the
// administrator's own files never overwritten nor overridden, and "off" removing exactly
// what "on" wrote. (tests/packages/browser_access_in_chromium shows Chromium reading them.)
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/browser_access/browser_policies_linux.hpp"
#include "platform/browser_access/lists/browser_policy_lists.hpp"
#include "support/helpers/temp_dir.hpp"

namespace tallisk {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using ::testing::HasSubstr;

const std::vector<std::string> origins = {"https://vemora.com", "http://127.0.0.1:8000"};

std::string both_policies(const std::vector<std::string>& listed) {
  return managed_policy_file_text({loopback_policies.begin(), loopback_policies.end()}, listed);
}

mode_t mode_of(const fs::path& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// Everything below `root`, as paths relative to it.
std::set<std::string> tree(const fs::path& root) {
  std::set<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    paths.insert(fs::relative(entry.path(), root).string());
  return paths;
}

std::string all_lines(const browser_access_result& result) {
  std::string text;
  for (const auto& line : result.lines) text += line + "\n";
  return text;
}

class browser_access_linux_test : public ::testing::Test {
 protected:
  fs::path in_root(const fs::path& absolute) const {
    return root.path() / absolute.relative_path();
  }
  fs::path our_file(const fs::path& folder) const {
    return in_root(folder) / browser_access_file_name;
  }

  test::temp_dir root;
  // The distribution's own file, there before browser access.
  const fs::path shipped = in_root("/etc/chromium/master_preferences");
};

TEST_F(browser_access_linux_test,
       on_writes_each_browsers_file_and_off_leaves_the_machine_as_it_was) {
  write(shipped, "{}\n");
  const std::set<std::string> before = tree(root.path());

  const browser_access_result on = allow_in_browsers_under(root.path(), origins);
  EXPECT_TRUE(on.complete) << all_lines(on);
  ASSERT_EQ(managed_policy_folders().size(), 3u);
  for (const auto& [browser, folder] : managed_policy_folders()) {
    SCOPED_TRACE(browser);
    EXPECT_EQ(read_file(our_file(folder)), both_policies(origins));
    // Chrome reads only what root owns and no one else may write.
    EXPECT_EQ(mode_of(our_file(folder)), 0644u);
    for (fs::path at = in_root(folder); at != root.path(); at = at.parent_path())
      EXPECT_EQ(mode_of(at) & 022, 0u) << at;
    EXPECT_THAT(all_lines(on), HasSubstr(browser + ": wrote " + our_file(folder).string()));
  }
  EXPECT_TRUE(fs::exists(in_root("/var/lib/tallisk/browser-access")));

  // On again, for other origins: the earlier lists are replaced, not added to.
  const browser_access_result again = allow_in_browsers_under(root.path(), {"https://b.example"});
  EXPECT_TRUE(again.complete) << all_lines(again);
  for (const auto& [browser, folder] : managed_policy_folders())
    EXPECT_EQ(read_file(our_file(folder)), both_policies({"https://b.example"})) << browser;

  // An administrator's file put into a folder browser access made: that folder stays.
  const fs::path edge_own = in_root("/etc/opt/edge/policies/managed/homepage.json");
  write(edge_own, R"({"HomepageLocation": "https://corp.example"})");

  const browser_access_result off = withdraw_browser_access_under(root.path());
  EXPECT_TRUE(off.complete) << all_lines(off);
  std::set<std::string> expected = before;
  for (const char* kept :
       {"etc/opt", "etc/opt/edge", "etc/opt/edge/policies", "etc/opt/edge/policies/managed",
        "etc/opt/edge/policies/managed/homepage.json"})
    expected.insert(kept);
  EXPECT_EQ(tree(root.path()), expected);
  EXPECT_EQ(read_file(shipped), "{}\n");

  const browser_access_result nothing = withdraw_browser_access_under(root.path());
  EXPECT_TRUE(nothing.complete);
  EXPECT_THAT(all_lines(nothing), HasSubstr("nothing to remove"));
}

TEST_F(browser_access_linux_test, a_policy_another_file_sets_is_left_to_that_file_and_named) {
  // The browser takes a policy's list from one file only (the last by name): a file of
  // ours beside the administrator's would hide theirs or be hidden by it.
  const fs::path corp = in_root("/etc/chromium/policies/managed/corp.json");
  const std::string corp_text =
      R"({"LocalNetworkAccessAllowedForUrls": ["https://corp.example", "https://vemora.com"]})";
  write(corp, corp_text);

  const browser_access_result on = allow_in_browsers_under(root.path(), origins);
  EXPECT_FALSE(on.complete);
  EXPECT_THAT(all_lines(on), HasSubstr(corp.string() + " sets LocalNetworkAccessAllowedForUrls"));
  EXPECT_THAT(all_lines(on), HasSubstr("add http://127.0.0.1:8000 to that list"));
  EXPECT_EQ(read_file(corp), corp_text);
  EXPECT_EQ(read_file(our_file("/etc/chromium/policies/managed")),
            managed_policy_file_text({"LoopbackNetworkAllowedForUrls"}, origins));
  EXPECT_EQ(read_file(our_file("/etc/opt/chrome/policies/managed")), both_policies(origins));

  // Where the administrator's files list every origin already, nothing is written there.
  write(corp,
        both_policies({"https://corp.example", "https://vemora.com", "http://127.0.0.1:8000"}));
  const browser_access_result listed = allow_in_browsers_under(root.path(), origins);
  EXPECT_TRUE(listed.complete) << all_lines(listed);
  EXPECT_THAT(all_lines(listed), HasSubstr("LoopbackNetworkAllowedForUrls in " + corp.string() +
                                           " lists them already"));
  EXPECT_FALSE(fs::exists(our_file("/etc/chromium/policies/managed")));

  EXPECT_TRUE(withdraw_browser_access_under(root.path()).complete);
  EXPECT_TRUE(fs::exists(corp));
  EXPECT_FALSE(fs::exists(our_file("/etc/opt/chrome/policies/managed")));
}

TEST_F(browser_access_linux_test,
       folders_it_made_stay_its_own_while_another_file_lives_in_them_for_a_while) {
  const std::set<std::string> before = tree(root.path());
  ASSERT_TRUE(allow_in_browsers_under(root.path(), origins).complete);
  const fs::path visitor = in_root("/etc/opt/chrome/policies/managed/visitor.json");
  write(visitor, "{}");
  // On again while the visitor is there, and off once it has gone: nothing of ours stays.
  ASSERT_TRUE(allow_in_browsers_under(root.path(), origins).complete);
  fs::remove(visitor);
  EXPECT_TRUE(withdraw_browser_access_under(root.path()).complete);
  EXPECT_EQ(tree(root.path()), before);
}

}  // namespace
}  // namespace tallisk
