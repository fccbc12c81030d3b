// Opening a file in the desktop's viewer: xdg-open gets the path as one argument and none
// of this program's descriptors, even one opened without close-on-exec, so a viewer that
// outlives the program holds neither its port nor a page's connection.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstdlib>
#include <fstream>
#include <map>

#include "platform/files/open_file.hpp"
#include "platform/posix/unique_fd.hpp"
#include "support/helpers/eventually.hpp"
#include "support/helpers/recording_viewer.hpp"
#include "support/helpers/temp_dir.hpp"

namespace tallisk {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

// PATH for the length of a test.
class path_variable {
 public:
  explicit path_variable(const std::string& entry) : saved_(std::getenv("PATH")) {
    ::setenv("PATH", entry.substr(entry.find('=') + 1).c_str(), 1);
  }
  ~path_variable() { ::setenv("PATH", saved_.c_str(), 1); }
  path_variable(const path_variable&) = delete;
  path_variable& operator=(const path_variable&) = delete;

 private:
  std::string saved_;
};

TEST(open_file_linux, the_viewer_gets_the_path_and_no_descriptor_but_the_standard_three) {
  test::recording_viewer viewer;
  const path_variable path(viewer.path_entry());

  // Sockets as Asio makes them, a listener with a connection it accepted, and a pipe opened
  // without close-on-exec, as a library might.
  asio::io_context io;
  tcp::acceptor listener(io, {asio::ip::address_v4::loopback(), 0});
  tcp::socket page(io);
  page.connect(listener.local_endpoint());
  tcp::socket served = listener.accept();
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const unique_fd read_end(ends[0]), write_end(ends[1]);
  ASSERT_EQ(::fcntl(read_end.get(), F_GETFD) & FD_CLOEXEC, 0);

  test::temp_dir files;
  const auto log = files.path() / "a log's \"file\" $HOME";
  std::ofstream(log) << "started\n";
  open_in_default_viewer(log.string(), [](const std::string& reason) {
    ADD_FAILURE() << "the viewer failed: " << reason;
  });

  ASSERT_TRUE(test::eventually([&] { return viewer.inherited().has_value(); }));
  const auto inherited = *viewer.inherited();
  std::map<int, std::string> beyond_standard(inherited.upper_bound(2), inherited.end());
  EXPECT_TRUE(beyond_standard.empty()) << "the viewer inherited:\n" << test::listed(inherited);
  EXPECT_EQ(viewer.arguments(), log.string() + "\n");
}

}  // namespace
}  // namespace tallisk
