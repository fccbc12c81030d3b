// Starting at sign-in on Linux: the XDG autostart entry, where it goes and what it holds,
// turned on and off for real in a temporary XDG_CONFIG_HOME.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "platform/autostart/autostart.hpp"
#include "platform/autostart/autostart_linux.hpp"
#include "support/helpers/child_process.hpp"
#include "support/helpers/temp_dir.hpp"

namespace tallisk {
namespace {

namespace fs = std::filesystem;

// The keys of an entry, one a line, in their order.
std::vector<std::string> keys_of(const std::string& text) {
  std::vector<std::string> keys;
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);  // [Desktop Entry]
  while (std::getline(lines, line)) keys.push_back(line.substr(0, line.find('=')));
  return keys;
}

const std::vector<std::string> entry_keys = {"Type",    "Name", "Comment", "Icon",
                                             "TryExec", "Exec", "Terminal"};

// A path is one quoted argument of Exec, whatever it holds: a line feed in a folder's name
// adds no key.
TEST(autostart_entry, quotes_and_escapes_the_program_path) {
  const struct {
    const char* program;
    const char* exec_line;
  } cases[] = {
      {"/opt/tallisk/tallisk", R"(Exec="/opt/tallisk/tallisk")"},
      {"/home/a b/tallisk", R"(Exec="/home/a b/tallisk")"},
      {"/x/100%/tallisk", R"(Exec="/x/100%%/tallisk")"},
      {"/x/\"q\"/tallisk", R"(Exec="/x/\\"q\\"/tallisk")"},
      {"/x/$HOME/`t`", R"(Exec="/x/\\$HOME/\\`t\\`")"},
      {"/x/back\\slash", R"(Exec="/x/back\\\\slash")"},
      {"/x\nExec=/bin/false\nX-Evil=/tallisk", R"(Exec="/x\nExec=/bin/false\nX-Evil=/tallisk")"},
      {"/x/tab\tand\rreturn/tallisk", R"(Exec="/x/tab\tand\rreturn/tallisk")"},
      {"/home/\xd9\x85\xd8\xb3\xd8\xaa/tallisk", "Exec=\"/home/\xd9\x85\xd8\xb3\xd8\xaa/tallisk\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    const std::string text = autostart_entry_text(c.program);
    EXPECT_THAT(text, ::testing::StartsWith("[Desktop Entry]\n"));
    EXPECT_THAT(text, ::testing::HasSubstr("\nType=Application\n"));
    // Built by append: GCC 12 at -O3 warns wrongly (-Wrestrict) about "\n" + a string.
    EXPECT_THAT(text, ::testing::HasSubstr(std::string("\n").append(c.exec_line).append("\n")));
    EXPECT_EQ(keys_of(text), entry_keys);
  }
}

// Shown in the desktops' startup settings (no NoDisplay=true, which MATE and Cinnamon leave
// out of their lists), with the program's icon, and skipped once the program is gone.
TEST(autostart_entry, holds_the_keys_that_show_it_and_skip_it_once_the_program_is_gone) {
  const struct {
    const char* program;
    const char* try_exec;
  } cases[] = {
      {"/usr/bin/tallisk", "/usr/bin/tallisk"},
      {"/home/a b/100%/\"$x\"/tallisk", "/home/a b/100%/\"$x\"/tallisk"},
      {"/x/back\\slash\nand line", "/x/back\\\\slash\\nand line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    std::map<std::string, std::string> values;
    std::istringstream lines(autostart_entry_text(c.program));
    for (std::string line; std::getline(lines, line);)
      if (const auto equals = line.find('='); equals != std::string::npos)
        values[line.substr(0, equals)] = line.substr(equals + 1);
    EXPECT_EQ(values["Type"], "Application");
    EXPECT_EQ(values["Name"], "Tallisk");
    EXPECT_EQ(values["Icon"], "tallisk");
    EXPECT_EQ(values["TryExec"], c.try_exec);
    EXPECT_EQ(values["Terminal"], "false");
    EXPECT_EQ(values.count("NoDisplay"), 0u);
    EXPECT_EQ(values.count("Hidden"), 0u);
  }
}

// What has no escape in a desktop entry is refused, and the error names it without
// holding it.
TEST(autostart_entry, refuses_a_path_that_an_entry_cannot_hold) {
  const struct {
    const char* program;
    const char* named;
  } cases[] = {
      {"/x/\x01/tallisk", "U+0001"},
      {"/x/\x1b[2J/tallisk", "U+001B"},
      {"/x/\x7f/tallisk", "U+007F"},
      {"/x/\xc2\x9b"
       "2J/tallisk",
       "U+009B"},
      {"/x/\xff/tallisk", "not UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    try {
      autostart_entry_text(c.program);
      ADD_FAILURE() << "an entry was made";
    } catch (const std::runtime_error& error) {
      const std::string what = error.what();
      EXPECT_THAT(what, ::testing::HasSubstr(c.named));
      EXPECT_EQ(what.find_first_of("\x01\x1b\x7f\xc2\xff"), std::string::npos) << what;
    }
  }
}

// systemd's autostart generator, which starts the entries of systemd sessions (GNOME and
// Plasma among them), reads the entry back: it makes a unit only when TryExec and Exec name
// the program file as it is. (It differs from the rules on '\' and '%', which are left out.)
TEST(autostart_entry, reads_back_as_the_program_path_in_systemds_generator) {
  const fs::path generator = "/usr/lib/systemd/user-generators/systemd-xdg-autostart-generator";
  if (!fs::exists(generator)) GTEST_SKIP() << "no " << generator;
  for (const char* folder : {"plain", "a b", "\"q\" $HOME `t`", "x\nExec=/bin/false\nX-Evil=",
                             "tab\tand\rreturn", "\xd9\x85\xd8\xb3\xd8\xaa"}) {
    SCOPED_TRACE(folder);
    test::temp_dir dir;
    const fs::path program = dir.path() / folder / "tallisk";
    fs::create_directories(program.parent_path());
    std::ofstream(program) << "#!/bin/sh\n";
    fs::permissions(program, fs::perms::owner_all);
    fs::create_directories(dir.path() / "config/autostart");
    std::ofstream(dir.path() / "config/autostart/tallisk.desktop") << autostart_entry_text(program);
    fs::create_directories(dir.path() / "units");
    test::child_options options;
    options.environment = {"XDG_CONFIG_HOME=" + (dir.path() / "config").string(),
                           "XDG_CONFIG_DIRS=" + (dir.path() / "none").string()};
    options.stderr_file = dir.path() / "errors";
    const std::string units = (dir.path() / "units").string();
    test::child_process run({generator.string(), units, units, units}, options);
    ASSERT_EQ(run.wait_for_exit(std::chrono::seconds(20)), 0);
    EXPECT_TRUE(fs::exists(dir.path() / "units/app-tallisk@autostart.service"))
        << test::read_file(dir.path() / "errors");
  }
}

// Where the package's link started the program it stays the name, so that the entry
// outlives upgrades; any other path is resolved to the program file it leads to.
TEST(autostart_entry, names_the_program_by_the_path_it_was_started_by) {
  test::temp_dir root;
  const fs::path r = root.path();
  fs::create_directories(r / "usr/lib/tallisk");
  fs::create_directories(r / "usr/bin");
  fs::create_directories(r / "opt/tallisk-1.2");
  fs::create_directories(r / "home/bin");
  for (const auto* file : {"usr/lib/tallisk/tallisk", "opt/tallisk-1.2/tallisk"})
    std::ofstream(r / file) << "a program\n";
  fs::create_symlink("../lib/tallisk/tallisk", r / "usr/bin/tallisk");
  fs::create_symlink(r / "opt/tallisk-1.2/tallisk", r / "home/bin/tallisk");
  const fs::path link_on_path = r / "usr/bin/tallisk";

  const struct {
    fs::path started_as;
    fs::path working_directory;
    fs::path named;
  } cases[] = {
      {link_on_path, "/", link_on_path},
      {"usr/bin/tallisk", r, link_on_path},
      {r / "usr/lib/../bin/./tallisk", "/", link_on_path},
      {r / "usr/lib/tallisk/tallisk", "/", r / "usr/lib/tallisk/tallisk"},
      {"./tallisk", r / "usr/lib/tallisk", r / "usr/lib/tallisk/tallisk"},
      {r / "home/bin/tallisk", "/", r / "opt/tallisk-1.2/tallisk"},
      {"../home/bin/tallisk", r / "usr", r / "opt/tallisk-1.2/tallisk"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.started_as.string() + " in " + c.working_directory.string());
    EXPECT_EQ(program_to_start(c.started_as, c.working_directory, link_on_path), c.named);
  }

  // A path that leads nowhere any more is refused, as is the package's link once removed.
  EXPECT_THROW(program_to_start(r / "usr/lib/tallisk/gone", "/", link_on_path), std::system_error);
  fs::remove(r / "usr/lib/tallisk/tallisk");
  EXPECT_THROW(program_to_start(link_on_path, "/", link_on_path), std::system_error);
}

class start_at_sign_in_test : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved_ = old;
    ::setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
  }
  void TearDown() override {
    if (saved_)
      ::setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
  }

  test::temp_dir dir_;
  fs::path entry_ = dir_.path() / "autostart" / "tallisk.desktop";
  std::optional<std::string> saved_;
};

TEST_F(start_at_sign_in_test, turns_the_users_entry_on_and_off_and_reads_the_real_state) {
  EXPECT_FALSE(starts_at_sign_in());
  set_start_at_sign_in(false);  // already off: nothing to do, no error
  EXPECT_FALSE(fs::exists(entry_));

  set_start_at_sign_in(true);
  ASSERT_TRUE(fs::exists(entry_));
  EXPECT_TRUE(starts_at_sign_in());
  EXPECT_EQ(test::read_file(entry_), autostart_entry_text(fs::canonical("/proc/self/exe")));
  EXPECT_FALSE(fs::exists(entry_.string() + ".new")) << "the partial file stays behind";

  std::ofstream(entry_, std::ios::app) << "Hidden=true\n";
  EXPECT_FALSE(starts_at_sign_in());
  set_start_at_sign_in(true);
  EXPECT_TRUE(starts_at_sign_in()) << "turning on replaces a hidden entry";

  set_start_at_sign_in(false);
  EXPECT_FALSE(fs::exists(entry_));
  EXPECT_FALSE(starts_at_sign_in());
}

TEST_F(start_at_sign_in_test, a_folder_that_cannot_be_written_is_an_error_that_says_where) {
  // A file where the autostart folder should be.
  std::ofstream(dir_.path() / "autostart") << "not a folder";
  try {
    set_start_at_sign_in(true);
    FAIL() << "no error";
  } catch (const std::exception& error) {
    EXPECT_THAT(error.what(), ::testing::HasSubstr("autostart"));
  }
  EXPECT_FALSE(starts_at_sign_in());
}

}  // namespace
}  // namespace tallisk
