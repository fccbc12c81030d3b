#include "program_under_test.hpp"

#include <csignal>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <boost/asio/io_context.hpp>

namespace tallisk::bench {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

asio::ip::tcp::endpoint link_endpoint() { return {asio::ip::address_v4::loopback(), 8765}; }

bool link_port_accepts() {
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  boost::system::error_code ec;
  socket.connect(link_endpoint(), ec);
  return !ec;
}

program_under_test::program_under_test(const fs::path& built_program,
                                       std::vector<std::string> environment)
    : environment_(std::move(environment)) {
  fs::copy_file(built_program, dir_.path() / "tallisk");
  std::ofstream(dir_.path() / "tallisk.conf") << "allowed_origins = " << page_origin << "\n";
  // An empty home of its own: a settings file in the user's configuration folder would
  // otherwise come first.
  fs::create_directory(dir_.path() / "home");
  environment_.push_back("HOME=" + (dir_.path() / "home").string());
  environment_.push_back("XDG_CONFIG_HOME=" + (dir_.path() / "home" / ".config").string());
}

program_under_test::~program_under_test() {
  try {
    stop();
  } catch (const std::exception&) {
    // The child_process object still ends it.
  }
}

void program_under_test::start(std::vector<std::string> prefix) {
  if (process_) throw std::logic_error("the program is already running");
  if (link_port_accepts())
    throw std::runtime_error("something already listens on 127.0.0.1:8765 (a running Tallisk?)");
  traced_ = !prefix.empty();
  prefix.push_back((dir_.path() / "tallisk").string());
  tallisk::test::child_options options;
  options.environment = environment_;
  options.working_directory = dir_.path();
  options.stdout_file = output_file();
  options.stderr_file = output_file();
  started_ = std::chrono::steady_clock::now();
  process_ = std::make_unique<tallisk::test::child_process>(std::move(prefix), options);
}

std::chrono::nanoseconds program_under_test::wait_until_listening(
    std::chrono::milliseconds timeout) {
  const auto deadline = started_ + timeout;
  while (!link_port_accepts()) {
    if (process_->wait_for_exit(0ms))
      throw std::runtime_error("the program ended before it listened; see " +
                               output_file().string());
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("the program did not listen within the time allowed");
    std::this_thread::sleep_for(200us);
  }
  return std::chrono::steady_clock::now() - started_;
}

pid_t program_under_test::pid() const {
  if (!process_) throw std::logic_error("the program is not running");
  if (!traced_) return process_->pid();
  // A tracer has one child: the program.
  const std::string children_file = "/proc/" + std::to_string(process_->pid()) + "/task/" +
                                    std::to_string(process_->pid()) + "/children";
  pid_t child = 0;
  std::ifstream(children_file) >> child;
  // valgrind runs the program in its own process instead.
  return child > 0 ? child : process_->pid();
}

void program_under_test::stop() {
  if (!process_) return;
  ::kill(pid(), SIGTERM);
  if (!process_->wait_for_exit(20s)) process_->signal(SIGKILL);
  process_.reset();
  // The port is free again before the next start claims it.
  for (int i = 0; i < 100 && link_port_accepts(); ++i) std::this_thread::sleep_for(20ms);
}

}  // namespace tallisk::bench
