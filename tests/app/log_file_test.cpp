// The log file: whole time-stamped lines from every thread, a bounded size with one older
// file kept, and a file that cannot be written said once while the program goes on.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/log_file.hpp"
#include "log/log.hpp"
#include "support/helpers/temp_dir.hpp"

namespace tallisk {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// "2026-12-16 07:05:02 +0100 <text>"
const std::regex stamped_line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d [+-]\d{4} (.*))");

std::string text_of(const std::string& line) {
  std::smatch match;
  if (!std::regex_match(line, match, stamped_line)) return "(not a stamped line: " + line + ")";
  return match[1];
}

TEST(log_file, writes_whole_stamped_lines_into_a_folder_it_makes) {
  test::temp_dir dir;
  const fs::path path = dir.path() / "state" / "tallisk" / "tallisk.log";
  {
    log_file file(path.string());
    file.write("Tallisk: first");
    file.write("Notification error: second");
  }
  const auto lines = lines_of(test::read_file(path));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(text_of(lines[0]), "Tallisk: first");
  EXPECT_EQ(text_of(lines[1]), "Notification error: second");

  // A later run adds to what is there.
  log_file(path.string()).write("third");
  EXPECT_EQ(lines_of(test::read_file(path)).size(), 3u);
}

TEST(log_file, past_its_bound_the_file_becomes_the_one_older_file_and_a_new_one_begins) {
  test::temp_dir dir;
  const fs::path path = dir.path() / "tallisk.log";
  const fs::path older = dir.path() / "tallisk.log.1";
  EXPECT_EQ(log_file::older_file(path.string()), file_path(older.string()));

  constexpr std::uintmax_t bound = 1000;
  log_file file(path.string(), bound);
  std::vector<std::string> written;
  for (int i = 0; i < 100; ++i) {
    written.push_back("line " + std::to_string(i) + " " + std::string(40, 'x'));
    file.write(written.back());
    ASSERT_LE(fs::file_size(path), bound) << "after line " << i;
    if (fs::exists(older)) {
      ASSERT_LE(fs::file_size(older), bound);
    }
  }
  ASSERT_TRUE(fs::exists(older));
  EXPECT_FALSE(fs::exists(dir.path() / "tallisk.log.2")) << "only one older file is kept";

  // Older then current: the newest lines in order, none cut, none lost at the seams.
  std::vector<std::string> kept;
  for (const auto& line : lines_of(test::read_file(older))) kept.push_back(text_of(line));
  for (const auto& line : lines_of(test::read_file(path))) kept.push_back(text_of(line));
  ASSERT_FALSE(kept.empty());
  ASSERT_LE(kept.size(), written.size());
  const std::vector<std::string> newest(written.end() - static_cast<long>(kept.size()),
                                        written.end());
  EXPECT_EQ(kept, newest);
}

TEST(log_file, a_file_that_cannot_be_opened_is_said_once_on_standard_error) {
  test::temp_dir dir;
  // A regular file where the folder should be: nothing can be made under it.
  const fs::path blocker = dir.path() / "blocker";
  std::ofstream(blocker) << "x";
  testing::internal::CaptureStderr();
  {
    log_file file((blocker / "tallisk.log").string());
    for (int i = 0; i < 5; ++i) file.write("a line");
  }
  const std::string said = testing::internal::GetCapturedStderr();
  const auto lines = lines_of(said);
  ASSERT_EQ(lines.size(), 1u) << said;
  EXPECT_TRUE(lines[0].starts_with("Tallisk: cannot open the log file " +
                                   (blocker / "tallisk.log").string()))
      << said;
}

#ifndef _WIN32
// A FIFO, a folder: what sits at the log's path is examined as opened and refused, said once,
// and the program goes on with its lines on standard error. Nothing is written into a FIFO
// even while a reader holds it open.
struct not_regular_case {
  const char* name;
  bool fifo;
  bool reader;
};

class log_file_not_regular : public testing::TestWithParam<not_regular_case> {};

TEST_P(log_file_not_regular, is_refused_said_once_and_never_waited_on) {
  const not_regular_case& c = GetParam();
  test::temp_dir dir;
  const fs::path path = dir.path() / "tallisk.log";
  if (c.fifo) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  } else {
    fs::create_directory(path);
  }
  int reader = c.reader ? ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
  if (c.reader) {
    ASSERT_GE(reader, 0);
  }

  testing::internal::CaptureStderr();
  // On a thread of its own: should opening wait for a reader, one comes, so that the failure
  // is reported rather than a hung test.
  auto writing = std::async(std::launch::async, [&path] {
    log_file file(path.string());
    for (int i = 0; i < 5; ++i) file.write("a line");
  });
  bool waited = writing.wait_for(std::chrono::seconds(30)) != std::future_status::ready;
  while (waited && writing.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
    if (reader < 0) reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  writing.get();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(waited) << "opening the log waited for a reader";

  if (reader >= 0) {
    char byte = 0;
    EXPECT_LE(::read(reader, &byte, 1), 0) << "a line was written into the FIFO";
    ::close(reader);
  }
  const auto lines = lines_of(said);
  ASSERT_EQ(lines.size(), 1u) << said;
  EXPECT_EQ(lines[0], "Tallisk: the log file " + path.string() +
                          " is not a regular file, so nothing is written to it; lines go to "
                          "standard error only");
}

INSTANTIATE_TEST_SUITE_P(at_the_log_path, log_file_not_regular,
                         testing::Values(not_regular_case{"fifo_without_a_reader", true, false},
                                         not_regular_case{"fifo_with_a_reader", true, true},
                                         not_regular_case{"folder", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });
#endif

TEST(log_file, lines_from_many_threads_through_the_log_arrive_whole) {
  test::temp_dir dir;
  const fs::path path = dir.path() / "tallisk.log";
  log_file file(path.string());
  set_log_copy([&file](std::string_view line) { file.write(line); });
  constexpr int threads = 4, per_thread = 200;
  {
    std::vector<std::jthread> writers;
    for (int t = 0; t < threads; ++t)
      writers.emplace_back([t] {
        for (int i = 0; i < per_thread; ++i)
          log_line("thread " + std::to_string(t) + " line " + std::to_string(i) + " " +
                   std::string(100, static_cast<char>('a' + t)));
      });
  }
  set_log_copy({});
  const auto lines = lines_of(test::read_file(path));
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(threads * per_thread));
  const std::regex whole(R"(Tallisk: thread (\d) line \d+ ([a-d])\2{99})");
  for (const auto& line : lines) {
    std::smatch match;
    const std::string text = text_of(line);
    ASSERT_TRUE(std::regex_match(text, match, whole)) << line;
    EXPECT_EQ(match[2].str()[0], 'a' + std::stoi(match[1].str())) << line;
  }
}

}  // namespace
}  // namespace tallisk
