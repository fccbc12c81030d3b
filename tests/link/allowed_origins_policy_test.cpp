// An administrator's policy value read as the allowed origins: the same list as a settings
// file's, and a value that cannot be used falls back to the default as a broken file does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/allowed_origins_policy.hpp"

namespace tallisk {
namespace {

const std::string policy = "HKLM\\SOFTWARE\\Policies\\Tallisk\\AllowedOrigins";
const std::vector<std::string> default_list = {"https://vemora.com"};

TEST(allowed_origins_policy, a_list_of_origins_is_used_as_written) {
  const struct {
    const char* value;
    std::vector<std::string> origins;
  } cases[] = {
      {"https://a.example", {"https://a.example"}},
      {"https://a.example, http://127.0.0.1:8000", {"https://a.example", "http://127.0.0.1:8000"}},
      {"  https://a.example\thttps://b.example  ", {"https://a.example", "https://b.example"}},
      // Pasted into a policy editor with its line breaks.
      {"https://a.example\r\nhttps://b.example\n", {"https://a.example", "https://b.example"}},
  };
  for (const auto& c : cases) {
    const allowed_origins_setting setting = parse_allowed_origins_policy(c.value, policy);
    EXPECT_EQ(setting.allowed_origins, c.origins) << c.value;
    EXPECT_TRUE(setting.problems.empty()) << c.value;
    EXPECT_EQ(setting.policy, policy);
    EXPECT_TRUE(setting.file.empty());
  }
}

TEST(allowed_origins_policy, a_value_that_is_no_list_of_origins_gives_the_default_and_says_why) {
  const struct {
    const char* value;
    const char* problem;
  } cases[] = {
      {"", "lists no origin"},
      {" , ", "lists no origin"},
      {"https://a.example, https://b.example/", "path or a trailing slash"},
      {"allowed_origins = https://a.example", "is not a web origin"},
      {"https://*.example", "wildcard"},
  };
  for (const auto& c : cases) {
    const allowed_origins_setting setting = parse_allowed_origins_policy(c.value, policy);
    EXPECT_EQ(setting.allowed_origins, default_list) << c.value;
    ASSERT_FALSE(setting.problems.empty()) << c.value;
    EXPECT_EQ(setting.problems.front().rfind(policy + ": ", 0), 0u) << setting.problems.front();
    bool named = false;
    for (const auto& problem : setting.problems)
      named |= problem.find(c.problem) != std::string::npos;
    EXPECT_TRUE(named) << c.value << ": " << setting.problems.front();
  }

  const allowed_origins_setting unreadable =
      unreadable_allowed_origins_policy(policy, "is a number (REG_DWORD), not a text (REG_SZ)");
  EXPECT_EQ(unreadable.allowed_origins, default_list);
  EXPECT_EQ(unreadable.problems,
            std::vector<std::string>{policy + ": is a number (REG_DWORD), not a text (REG_SZ)"});
  EXPECT_EQ(unreadable.policy, policy);
}

}  // namespace
}  // namespace tallisk
