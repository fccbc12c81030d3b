// Only the user's own programs reach the link server: a page run as another user (nobody,
// under setpriv) is closed on before a byte of its request is read, whatever Origin it
// claims; a page run as this user, in another process, is admitted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/doubles/recording_toast.hpp"
#include "support/helpers/captured_log.hpp"
#include "support/helpers/other_user.hpp"
#include "support/peers/link_server.hpp"
#include "support/peers/tcp_peer_process.hpp"

namespace tallisk::test {
namespace {

TEST(peer_admission, pages_of_another_user_are_closed_on_without_an_answer) {
  if (!can_run_as_other_user()) GTEST_SKIP() << "starting a program as nobody needs root";
  // Nothing is shown here; the server would show through the recording double.
  forget_recorded_toasts();
  captured_log log;
  link_server server;

  const struct {
    peer_user user;
    const char* expected_start;
  } pages[] = {
      // The allowed origin, claimed by a program of another user: no 101, nor any answer.
      {peer_user::other_user, "[closed]"},
      {peer_user::this_user, "HTTP/1.1 101 "},
      // The refusal did not stop the server, and a refused user stays refused.
      {peer_user::other_user, "[closed]"},
  };
  for (const auto& page : pages) {
    const std::string answer = upgrade_answer_for(page.user, server.port(), page_origin);
    EXPECT_TRUE(answer.starts_with(page.expected_start)) << answer;
  }

  // One line for the burst: the second refusal is counted, to be said when its minute ends.
  const std::vector<std::string> refusals = log.lines_with("refused a connection");
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_NE(refusals[0].find(": it comes from a program of another user (uid 65534 (nobody))"),
            std::string::npos)
      << refusals[0];
}

}  // namespace
}  // namespace tallisk::test
