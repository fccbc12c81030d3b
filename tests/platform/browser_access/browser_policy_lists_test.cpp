// What browser access writes, worked out: the numbered values of a Windows list policy
// beside the administrator's own, and the managed policy files of Linux, written and read.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/browser_access/lists/browser_policy_lists.hpp"

namespace tallisk {
namespace {

using values = std::vector<std::pair<std::string, std::string>>;

TEST(list_values_to_add, lists_each_origin_once_at_numbers_no_value_uses) {
  const std::vector<std::string> origins = {"https://a.example", "https://b.example"};
  const struct {
    const char* what;
    std::map<std::string, std::string> present;
    values added;
  } cases[] = {
      {"an empty list", {}, {{"1", "https://a.example"}, {"2", "https://b.example"}}},
      {"the administrator's own first",
       {{"1", "https://corp.example"}},
       {{"2", "https://a.example"}, {"3", "https://b.example"}}},
      // Gaps are filled first: the numbers stay as few as they can.
      {"a gap",
       {{"1", "https://corp.example"}, {"3", "https://other.example"}},
       {{"2", "https://a.example"}, {"4", "https://b.example"}}},
      {"one listed already", {{"1", "https://b.example"}}, {{"2", "https://a.example"}}},
      {"both listed already", {{"7", "https://a.example"}, {"1", "https://b.example"}}, {}},
      // A value of another type or name still holds its name.
      {"names that are not numbers or hold no text",
       {{"1", ""}, {"x", "https://c.example"}},
       {{"2", "https://a.example"}, {"3", "https://b.example"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(list_values_to_add(c.present, origins), c.added) << c.what;
  EXPECT_EQ(list_values_to_add({}, {"https://a.example", "https://a.example"}),
            (values{{"1", "https://a.example"}}));
}

TEST(managed_policy_file, holds_exactly_the_policies_given_and_reads_back) {
  const std::vector<std::string> origins = {"https://a.example", "http://127.0.0.1:8000"};
  const std::string both =
      managed_policy_file_text({loopback_policies.begin(), loopback_policies.end()}, origins);
  EXPECT_EQ(both,
            "{\n"
            "  \"LocalNetworkAccessAllowedForUrls\": [\"https://a.example\", "
            "\"http://127.0.0.1:8000\"],\n"
            "  \"LoopbackNetworkAllowedForUrls\": [\"https://a.example\", "
            "\"http://127.0.0.1:8000\"]\n"
            "}\n");
  for (const auto policy : loopback_policies)
    EXPECT_EQ(list_in_policy_file(both, policy), origins) << policy;

  const std::string one = managed_policy_file_text({"LoopbackNetworkAllowedForUrls"}, origins);
  EXPECT_EQ(list_in_policy_file(one, "LoopbackNetworkAllowedForUrls"), origins);
  EXPECT_EQ(list_in_policy_file(one, "LocalNetworkAccessAllowedForUrls"), std::nullopt);
}

TEST(managed_policy_file, an_administrators_file_is_read_as_the_browser_reads_it) {
  const char* policy = "LocalNetworkAccessAllowedForUrls";
  const struct {
    const char* what;
    const char* text;
    std::optional<std::vector<std::string>> list;
  } cases[] = {
      {"a list", R"({"LocalNetworkAccessAllowedForUrls": ["https://corp.example"]})",
       std::vector<std::string>{"https://corp.example"}},
      {"comments and a trailing comma",
       "// the company's\n"
       "{ /* lan */ \"LocalNetworkAccessAllowedForUrls\": [\"https://c.example\",],\n}",
       std::vector<std::string>{"https://c.example"}},
      {"an empty list", R"({"LocalNetworkAccessAllowedForUrls": []})", std::vector<std::string>{}},
      {"entries that are no text",
       R"({"LocalNetworkAccessAllowedForUrls": [1, "https://d.example"]})",
       std::vector<std::string>{"https://d.example"}},
      {"other policies only", R"({"HomepageLocation": "https://corp.example"})", std::nullopt},
      {"not JSON", "LocalNetworkAccessAllowedForUrls = https://corp.example", std::nullopt},
      {"not an object", R"(["LocalNetworkAccessAllowedForUrls"])", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(list_in_policy_file(c.text, policy), c.list) << c.what;
}

}  // namespace
}  // namespace tallisk
