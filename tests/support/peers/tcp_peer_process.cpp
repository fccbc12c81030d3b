#include "support/peers/tcp_peer_process.hpp"

#include <chrono>
#include <stdexcept>

#include "support/helpers/eventually.hpp"
#include "support/helpers/other_user.hpp"

namespace tallisk::test {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> command_for(peer_user user, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), TCP_PEER);
  return user == peer_user::other_user ? as_other_user(std::move(arguments)) : arguments;
}

}  // namespace

tcp_peer_process::tcp_peer_process(peer_user user, const std::string& mode,
                                   const std::string& address, unsigned short port) {
  const auto output = folder_.path() / "out";
  const auto errors = folder_.path() / "err";
  child_options options;
  options.stdout_file = output;
  options.stderr_file = errors;
  process_.emplace(command_for(user, {mode, address, std::to_string(port)}), options);
  const std::string ready = "ready ";
  if (!eventually([&] { return read_file(output).find('\n') != std::string::npos; }, 10s))
    throw std::runtime_error("tcp_peer " + mode + " did not get ready: " + read_file(errors));
  const std::string line = read_file(output);
  if (!line.starts_with(ready))
    throw std::runtime_error("tcp_peer " + mode + " said: " + line + read_file(errors));
  port_ = static_cast<unsigned short>(std::stoi(line.substr(ready.size())));
}

std::string upgrade_answer_for(peer_user user, unsigned short port, const std::string& origin) {
  temp_dir folder;
  const auto output = folder.path() / "out";
  child_options options;
  options.stdout_file = output;
  options.stderr_file = folder.path() / "err";
  child_process page(command_for(user, {"upgrade", "127.0.0.1", std::to_string(port), origin}),
                     options);
  if (!page.wait_for_exit(20s)) throw std::runtime_error("the page did not finish");
  return read_file(output) + read_file(folder.path() / "err");
}

}  // namespace tallisk::test
