// The built program started with a settings file it cannot use: it names the file, the line
// and the problem on standard error and in a notification, and lets in only the pages of the
// default origin, never those the broken file lists nor those of a file it comes before.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/program_fixture.hpp"
#include "link/allowed_origins.hpp"
#include "link/ws_server.hpp"
#include "support/peers/notification_server.hpp"
#include "support/peers/virtual_display.hpp"
#include "support/peers/ws_test_client.hpp"

namespace tallisk::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The first line of `text` that holds `part`, or "" when none does.
std::string line_with(const std::string& text, const std::string& part) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.find(part) != std::string::npos) return line;
  return "";
}

class broken_settings_file_test : public ::testing::Test {
 protected:
  virtual_display display;
  private_bus bus;
  notification_server notifications{bus.address()};
  installed_program program;
  // Where the program looks first: the fixture points XDG_CONFIG_HOME into its folder.
  const fs::path user_file = program.folder() / "config" / "tallisk" / "tallisk.conf";
};

TEST_F(broken_settings_file_test, is_reported_with_its_line_and_only_the_default_origin_gets_in) {
  fs::create_directories(user_file.parent_path());
  // The broken entry on the second line, beside a valid one.
  std::ofstream(user_file) << "# pages that may connect\n"
                           << "allowed_origins = https://ok.example, https://bad.example/\n";
  // A usable file in the next place, which a broken first file must not hand over to.
  std::ofstream(program.folder() / "tallisk.conf") << "allowed_origins = http://127.0.0.1:8000\n";

  auto running = program.start({display.environment_entry(), bus.environment_entry()});
  ASSERT_TRUE(eventually([] {
    return accepts_connections(boost::asio::ip::address_v4::loopback(), link_port);
  })) << program.read_stderr();

  // Said before the program listens, so it is there by now.
  const std::string errors = program.read_stderr();
  const std::string where = user_file.string() + ":2: ";
  const std::string error_line = line_with(errors, where);
  EXPECT_THAT(error_line, StartsWith("Tallisk: ")) << errors;
  EXPECT_THAT(error_line, HasSubstr("https://bad.example/"));
  EXPECT_THAT(error_line, HasSubstr("has a path or a trailing slash"));

  auto calls = notifications.wait_for_calls(1, 10s);
  ASSERT_EQ(calls.size(), 1u) << errors;
  EXPECT_EQ(calls[0].app_name, "Tallisk");
  EXPECT_EQ(calls[0].summary, settings_file_problem_title);
  EXPECT_THAT(calls[0].body, HasSubstr(where));
  EXPECT_THAT(calls[0].body, HasSubstr("has a path or a trailing slash"));
  // What the program does instead: the default list, named so the user knows who gets in.
  EXPECT_THAT(calls[0].body, HasSubstr(std::string(default_allowed_origin)));

  const struct {
    const char* why;
    std::string origin;
    unsigned status;
  } pages[] = {
      {"the default list stands in for the file", std::string(default_allowed_origin), 101},
      {"valid in the broken file, which is not used", "https://ok.example", 403},
      {"the broken entry, as a browser would send it", "https://bad.example", 403},
      {"in the file the broken one comes before", "http://127.0.0.1:8000", 403},
  };
  for (const auto& page : pages) {
    ws_test_client client;
    EXPECT_EQ(client.connect(link_port, page.origin), page.status)
        << page.origin << ": " << page.why;
  }
  // Reported once: no page, admitted or refused, brings up another notification.
  EXPECT_EQ(notifications.calls().size(), 1u);
}

}  // namespace
}  // namespace tallisk::test
