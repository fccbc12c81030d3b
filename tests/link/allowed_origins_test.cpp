// The allowed_origins setting: which entries are web origins as browsers send them, how a
// settings file is read, and that every broken file falls back to the default list.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "link/allowed_origins.hpp"
#include "link/settings_file.hpp"
#include "link/web_origin.hpp"
#include "support/helpers/temp_dir.hpp"

namespace tallisk {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> default_list = {"https://vemora.com"};

TEST(web_origin, accepts_origins_as_browsers_write_them) {
  for (const char* origin : {"https://vemora.com",
                             "http://localhost:3000",
                             "http://127.0.0.1:8000",
                             "https://[::1]:8443",
                             "http://[2001:db8::1]",
                             "https://a-b.example.co.uk",
                             "https://xn--mller-kva.de",
                             "https://vemora.com:65535",
                             "http://localhost",
                             "http://my_host:8000",
                             "https://_dmarc.example",
                             "http://[::ffff:7f00:1]",
                             "http://[::ffff:7f00:1]:8000",
                             "http://[fe80::1]",
                             "http://[1::1:0:0:1]",
                             "http://[::]",
                             "http://[1:2:3:4:5:6:7:8]",
                             "http://[1:0:2:3:4:5:6:7]",
                             "http://0.0.0.0",
                             "http://10.0.0.255:81",
                             "http://0xg.example",
                             "http://a.08x"})
    EXPECT_EQ(web_origin_problem(origin), std::nullopt) << origin;
}

TEST(web_origin, refuses_what_never_equals_an_origin_header_or_opens_the_door_wider) {
  struct refusal {
    const char* entry;
    const char* problem;
  };
  for (const auto& [entry, problem] : std::vector<refusal>{
           {"", "is not a web origin"},
           {"vemora.com", "is not a web origin"},
           {"null", "any page can claim"},
           {"HTTPS://vemora.com", "scheme in lower case"},
           {"ws://vemora.com", "only http and https"},
           {"https://Vemora.com", "host in lower case"},
           {"https://vemora.com/", "path or a trailing slash"},
           {"https://vemora.com/app", "path or a trailing slash"},
           {"https://*.vemora.com", "wildcard"},
           {"*", "is not a web origin"},
           {"https://vemora.com?x=1", "query"},
           {"https://user@vemora.com", "user name"},
           {"https://vemora.com:443", "default port 443"},
           {"http://vemora.com:80", "default port 80"},
           {"https://vemora.com:0", "invalid port"},
           {"https://vemora.com:080", "invalid port"},
           {"https://vemora.com:", "invalid port"},
           {"https://vemora.com:65536", "above 65535"},
           {"https://", "has no host"},
           {"https://vemora..com", "empty part"},
           {"https://vemora.com.", "empty part"},
           {"https://-vemora.com", "starts or ends with '-'"},
           {"https://vemora^com.com", "which a host name cannot hold"},
           {"https://vemora com", "which a host name cannot hold"},
           {"https://müller.de", "xn-- form"},
           {"https://256.1.1.1", "invalid IPv4"},
           {"https://256.1.1.1:8443", "invalid IPv4"},
           {"https://1.2.3.4.5", "not a valid one"},
           {"https://1.2.3.256", "invalid IPv4"},
           {"https://1.2.65536", "invalid IPv4"},
           {"https://4294967296", "not a valid one"},
           {"http://a.0x1", "not a valid one"},
           {"http://a.1", "not a valid one"},
           {"http://example.09", "not a valid one"},
           {"http://a.0x", "not a valid one"},
           // Numbers too large for an address are still numbers to a browser.
           {"http://1.0x7555555555555555f", "not a valid one"},
           {"http://a.0x100000000", "not a valid one"},
           {"http://a.99999999999999999999", "not a valid one"},
           // Numbers in the other forms browsers read: the refusal names what they send.
           {"http://1.0x7f", "they send 'http://1.0.0.127'"},
           {"http://0x7f.1", "they send 'http://127.0.0.1'"},
           {"http://0x7f000001:8000", "they send 'http://127.0.0.1:8000'"},
           {"http://2130706433", "they send 'http://127.0.0.1'"},
           {"https://1.2.3", "they send 'https://1.2.0.3'"},
           {"https://010.0.0.1", "they send 'https://8.0.0.1'"},
           {"http://127.0.0.01", "they send 'http://127.0.0.1'"},
           {"http://0x", "they send 'http://0.0.0.0'"},
           {"https://4294967295", "they send 'https://255.255.255.255'"},
           {"https://[::0001]", "they send 'https://[::1]'"},
           {"http://[::ffff:127.0.0.1]", "they send 'http://[::ffff:7f00:1]'"},
           {"http://[::ffff:127.0.0.1]:8000", "they send 'http://[::ffff:7f00:1]:8000'"},
           {"http://[::1.2.3.4]", "they send 'http://[::102:304]'"},
           {"http://[2001:DB8::1]", "they send 'http://[2001:db8::1]'"},
           {"http://[1:0:0:1:0:0:0:1]", "they send 'http://[1:0:0:1::1]'"},
           {"http://[1:0:0:0:1:0:0:1]", "they send 'http://[1::1:0:0:1]'"},
           {"http://[fe80::1%lo]", "zone index"},
           {"http://[fe80::1%25lo]:8000", "zone index"},
           {"https://[::1]:443", "default port"},
           {"https://[zz::1]", "invalid IPv6"},
           {"https://[::1", "unclosed"},
           {"https://[::1]x", "after its IPv6"},
       }) {
    auto found = web_origin_problem(entry);
    ASSERT_TRUE(found) << entry;
    EXPECT_NE(found->find(problem), std::string::npos) << entry << " -> " << *found;
  }
}

TEST(settings_file, reads_the_setting_and_its_comments_blank_lines_and_separators) {
  struct example {
    const char* text;
    std::vector<std::string> origins;
  };
  for (const auto& [text, origins] : std::vector<example>{
           {"allowed_origins = https://a.com", {"https://a.com"}},
           {"allowed_origins=https://a.com,http://b.com  https://c.com ,, http://[::1]:81\n",
            {"https://a.com", "http://b.com", "https://c.com", "http://[::1]:81"}},
           {"\xEF\xBB\xBF# saved by Notepad\r\n  allowed_origins = https://a.com  # mine\r\n",
            {"https://a.com"}},
       }) {
    auto setting = parse_settings_file(text, "t.conf");
    EXPECT_EQ(setting.allowed_origins, origins) << text;
    EXPECT_TRUE(setting.problems.empty()) << text << setting.problems.front();
  }
}

TEST(settings_file, a_broken_file_gives_the_default_list_and_names_file_line_and_problem) {
  struct example {
    const char* text;
    std::vector<std::string> problems;
  };
  for (const auto& [text, problems] : std::vector<example>{
           {"allowed_origins = https://a.com, https://b.com/\n",
            {"t.conf:1: 'https://b.com/' has a path or a trailing slash"}},
           {"# settings\ncolour = blue\nallowed_origins = https://a.com\n",
            {"t.conf:2: unknown setting 'colour'"}},
           {"allowed_origins = https://a.com\n\nallowed_origins = https://b.com\n",
            {"t.conf:3: allowed_origins is given again (first on line 1)"}},
           {"allowed_origins =   \n", {"t.conf:1: allowed_origins lists no origin"}},
           {"https://a.com\n", {"t.conf:1: expected 'allowed_origins = "}},
           {"allowed_origins = https://a.com *\n", {"t.conf:1: '*' is not a web origin"}},
           // Found first, a file that sets nothing hides the later ones: it is said.
           {"", {"t.conf: has no allowed_origins: using the built-in list"}},
           {"# nothing set\n\n   \n", {"t.conf: has no allowed_origins: using the built-in list"}},
           {"\xEF\xBB\xBF# saved by Notepad\r\n",
            {"t.conf: has no allowed_origins: using the built-in list"}},
           {"allowed_origins = https://A.com\nx=1\n",
            {"t.conf:1: 'https://A.com' must have its host in lower case",
             "t.conf:2: unknown setting 'x'"}},
       }) {
    auto setting = parse_settings_file(text, "t.conf");
    EXPECT_EQ(setting.allowed_origins, default_list) << text;
    ASSERT_EQ(setting.problems.size(), problems.size()) << text;
    for (std::size_t i = 0; i < problems.size(); ++i)
      EXPECT_TRUE(setting.problems[i].starts_with(problems[i])) << setting.problems[i];
  }
}

// The notification shows the lines; the log joins them into one line, where each problem
// must still end as a sentence before what is done instead.
TEST(settings_file, the_problems_are_told_as_sentences_then_what_is_done_instead) {
  struct example {
    std::vector<std::string> problems;
    std::string text;
  };
  for (const auto& [problems, text] : std::vector<example>{
           {{"t.conf:1: 'https://b.com/' has a path or a trailing slash"},
            "t.conf:1: 'https://b.com/' has a path or a trailing slash.\n"
            "Until this is fixed, only pages from https://vemora.com can connect."},
           {{"t.conf:2: unknown setting 'x' (the one setting is allowed_origins)",
             "t.conf: cannot be read: The process cannot access the file."},
            "t.conf:2: unknown setting 'x' (the one setting is allowed_origins).\n"
            "t.conf: cannot be read: The process cannot access the file.\n"
            "Until this is fixed, only pages from https://vemora.com can connect."},
       }) {
    allowed_origins_setting setting;
    setting.problems = problems;
    EXPECT_EQ(describe_allowed_origins_problems(setting), text);
  }
}

TEST(settings_file, a_file_that_is_not_a_settings_file_gives_a_short_clean_report) {
  std::string garbage;
  for (int line = 0; line < 500; ++line) garbage += "\x01\x02 = \x1b[31m binary\n";
  auto setting = parse_settings_file(garbage, "t.conf");
  EXPECT_EQ(setting.allowed_origins, default_list);
  EXPECT_LE(setting.problems.size(), 6u);
  for (const auto& problem : setting.problems)
    for (char c : problem) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << problem;
}

class loading : public ::testing::Test {
 protected:
  file_path write(const std::string& name, const std::string& text) {
    const fs::path file = dir.path() / name;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    return file.string();
  }
  test::temp_dir dir;
};

TEST_F(loading, the_first_existing_place_wins_and_no_file_means_the_default_silently) {
  file_path user = (dir.path() / "config" / "tallisk.conf").string();
  file_path beside = (dir.path() / "bin" / "tallisk.conf").string();

  auto none = load_allowed_origins({user, beside});
  EXPECT_EQ(none.allowed_origins, default_list);
  EXPECT_TRUE(none.problems.empty());

  write("bin/tallisk.conf", "allowed_origins = http://beside.example");
  EXPECT_EQ(load_allowed_origins({user, beside}).allowed_origins,
            std::vector<std::string>{"http://beside.example"});

  write("config/tallisk.conf", "allowed_origins = http://user.example");
  EXPECT_EQ(load_allowed_origins({user, beside}).allowed_origins,
            std::vector<std::string>{"http://user.example"});
}

TEST_F(loading, a_file_that_cannot_be_used_gives_the_default_and_a_problem) {
  fs::create_directories(dir.path() / "dir.conf");
  file_path oversized = write("big.conf", "# " + std::string(70 * 1024, 'x') + "\n");
  file_path broken = write("broken.conf", "allowed_origins = https://a.com/\n");
  file_path comments = write("comments.conf", "# mine, for later\n");
  for (const auto& [file, problem] : std::vector<std::pair<file_path, std::string>>{
           {comments, ": has no allowed_origins: using the built-in list"},
           {(dir.path() / "dir.conf").string(), "is not a regular file"},
           {oversized, "is larger than 64 KiB"},
           {broken, ":1: 'https://a.com/' has a path"},
       }) {
    // The broken file is used rather than a good one further down the list.
    auto setting = load_allowed_origins({file, write("good.conf", "allowed_origins = http://x.y")});
    EXPECT_EQ(setting.allowed_origins, default_list) << file.string();
    ASSERT_EQ(setting.problems.size(), 1u) << file.string();
    EXPECT_TRUE(setting.problems[0].starts_with(file.string())) << setting.problems[0];
    EXPECT_NE(setting.problems[0].find(problem), std::string::npos) << setting.problems[0];
    EXPECT_NE(describe_allowed_origins_problems(setting).find("only pages from https://vemora.com"),
              std::string::npos);
  }
}

// The bytes of `text` (ASCII and U+00E9 only) as UTF-16 with a byte-order mark.
std::string utf16_with_bom(std::u16string_view text, bool little_endian) {
  std::string bytes = little_endian ? "\xFF\xFE" : "\xFE\xFF";
  for (char16_t unit : text) {
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>(unit >> 8);
    bytes += little_endian ? low : high;
    bytes += little_endian ? high : low;
  }
  return bytes;
}

TEST_F(loading, a_utf16_file_with_a_byte_order_mark_reads_like_utf8) {
  const std::u16string text =
      u"# caf\u00e9\r\nallowed_origins = http://a.example, https://b.example\r\n";
  for (bool little_endian : {true, false}) {
    file_path file = write("tallisk.conf", utf16_with_bom(text, little_endian));
    auto setting = load_allowed_origins({file});
    EXPECT_TRUE(setting.problems.empty()) << little_endian << ": " << setting.problems[0];
    EXPECT_EQ(setting.allowed_origins,
              (std::vector<std::string>{"http://a.example", "https://b.example"}))
        << little_endian;
    EXPECT_EQ(setting.file, file);
  }
  // Without its mark the same bytes are not taken for UTF-16, and are reported.
  file_path no_mark = write("tallisk.conf", utf16_with_bom(text, true).substr(2));
  EXPECT_FALSE(load_allowed_origins({no_mark}).problems.empty());
  // Odd bytes and a lone surrogate: a clean problem, not a crash.
  EXPECT_EQ(settings_text_as_utf8(std::string_view("\xFF\xFE"
                                                   "a\0\x00\xD8"
                                                   "b",
                                                   7)),
            "a\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST_F(loading, a_tallisk_conf_txt_where_no_tallisk_conf_is_says_what_to_rename) {
  file_path user = (dir.path() / "config" / "tallisk.conf").string();
  file_path beside = (dir.path() / "bin" / "tallisk.conf").string();
  write("bin/tallisk.conf.txt", "allowed_origins = http://beside.example");
  auto setting = load_allowed_origins({user, beside});
  EXPECT_EQ(setting.allowed_origins, default_list);
  ASSERT_EQ(setting.problems.size(), 1u);
  EXPECT_TRUE(setting.problems[0].starts_with((dir.path() / "bin" / "tallisk.conf.txt").string()))
      << setting.problems[0];
  EXPECT_NE(setting.problems[0].find("rename it to " + beside.string()), std::string::npos)
      << setting.problems[0];

  // A real tallisk.conf anywhere in the list wins over the misnamed one, silently.
  write("config/tallisk.conf", "allowed_origins = http://user.example");
  setting = load_allowed_origins({user, beside});
  EXPECT_TRUE(setting.problems.empty());
  EXPECT_EQ(setting.allowed_origins, std::vector<std::string>{"http://user.example"});
  EXPECT_EQ(setting.file, user);
}

TEST_F(loading, a_file_named_on_the_command_line_is_the_only_one_read) {
  file_path given = write("given.conf", "allowed_origins = http://given.example");
  auto setting = load_allowed_origins_from(given);
  EXPECT_TRUE(setting.problems.empty());
  EXPECT_EQ(setting.allowed_origins, std::vector<std::string>{"http://given.example"});
  EXPECT_EQ(setting.file, given);

  file_path missing = (dir.path() / "missing.conf").string();
  setting = load_allowed_origins_from(missing);
  EXPECT_EQ(setting.allowed_origins, default_list);
  ASSERT_EQ(setting.problems.size(), 1u);
  EXPECT_EQ(setting.problems[0], missing.string() + ": does not exist");
}

#ifndef _WIN32
// FIFOs and symbolic links are POSIX things; Windows' own check (a file on a disk, not a
// folder) is covered by the folder case above, which runs there too.

// Loads the setting on a thread of its own. Should the load wait on a FIFO, the FIFO is
// opened for writing so that the load, and so the test, can end: the failure is reported
// rather than a hung test.
allowed_origins_setting load_or_unblock(const file_path& file, bool& waited) {
  auto loading = std::async(std::launch::async, [&] { return load_allowed_origins({file}); });
  waited = loading.wait_for(std::chrono::seconds(30)) != std::future_status::ready;
  while (waited && loading.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
    int writer = ::open(file.string().c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
  }
  return loading.get();
}

TEST_F(loading, a_fifo_at_the_settings_path_is_refused_without_waiting_for_a_writer) {
  file_path fifo = (dir.path() / "tallisk.conf").string();
  ASSERT_EQ(::mkfifo(fifo.string().c_str(), 0600), 0);
  bool waited = false;
  auto setting = load_or_unblock(fifo, waited);
  EXPECT_FALSE(waited) << "the load waited for a writer";
  EXPECT_EQ(setting.allowed_origins, default_list);
  ASSERT_EQ(setting.problems.size(), 1u);
  EXPECT_EQ(setting.problems[0], fifo.string() + ": is not a regular file");
}

// The file is examined as opened: a FIFO swapped in for the file at any moment of a load is
// refused, never waited on, and the file itself is read whole.
TEST_F(loading, a_fifo_swapped_in_for_the_file_never_hangs_the_load) {
  file_path regular = write("regular.conf", "allowed_origins = http://swap.example");
  // There from the start: each load finds either the file or a FIFO, never nothing.
  file_path file = write("tallisk.conf", "allowed_origins = http://swap.example");
  file_path fifo = (dir.path() / "fifo.conf").string();
  std::atomic<bool> stop = false;
  std::thread swapper([&] {
    std::error_code ignored;
    while (!stop) {
      fs::copy_file(regular.string(), dir.path() / "next.conf",
                    fs::copy_options::overwrite_existing, ignored);
      fs::rename(dir.path() / "next.conf", file.string(), ignored);
      ::mkfifo(fifo.string().c_str(), 0600);
      fs::rename(fifo.string(), file.string(), ignored);
    }
  });
  for (int i = 0; i < 300; ++i) {
    bool waited = false;
    auto setting = load_or_unblock(file, waited);
    EXPECT_FALSE(waited) << "load " << i << " waited for a writer";
    if (waited) break;
    if (setting.problems.empty())
      EXPECT_EQ(setting.allowed_origins, std::vector<std::string>{"http://swap.example"});
    else
      EXPECT_EQ(setting.problems,
                std::vector<std::string>{file.string() + ": is not a regular file"});
  }
  stop = true;
  swapper.join();
}

TEST_F(loading, a_symbolic_link_to_the_settings_file_is_followed) {
  file_path target = write("kept/elsewhere.conf", "allowed_origins = http://linked.example");
  file_path link = (dir.path() / "tallisk.conf").string();
  fs::create_symlink(target.string(), link.string());
  auto setting = load_allowed_origins({link});
  EXPECT_TRUE(setting.problems.empty());
  EXPECT_EQ(setting.allowed_origins, std::vector<std::string>{"http://linked.example"});
}
#endif

}  // namespace
}  // namespace tallisk
