#include "e2e/wine_prefix.hpp"

#include <stdexcept>

namespace tallisk::test {

wine_prefix::wine_prefix(const std::string& display)
    : environment_{
          "DISPLAY=" + display,
          "WINEPREFIX=" + (dir_.path() / "prefix").string(),
          "WINEARCH=win64",
          "WINEDEBUG=-all",
          // No Mono or Gecko installer dialogs while the prefix is made.
          "WINEDLLOVERRIDES=mscoree,mshtml=",
      } {
  // Makes the prefix (the first start takes several seconds); Wine says Windows 7 until told.
  run({"wine", "winecfg", "-v", "win10"}, std::chrono::seconds(180));
}

wine_prefix::~wine_prefix() {
  try {
    run({"wineserver", "-k"}, std::chrono::seconds(30));
  } catch (...) {
    // The programs are gone with the display anyway; nothing else is left to end.
  }
}

std::unique_ptr<child_process> wine_prefix::start(std::vector<std::string> argv,
                                                  child_options options) const {
  options.environment.insert(options.environment.end(), environment_.begin(), environment_.end());
  return std::make_unique<child_process>(std::move(argv), std::move(options));
}

void wine_prefix::run(std::vector<std::string> argv, std::chrono::seconds timeout) const {
  const std::string name = argv.at(0) + " " + argv.at(1);
  child_options quiet;
  quiet.stdout_file = "/dev/null";
  quiet.stderr_file = "/dev/null";
  auto tool = start(std::move(argv), quiet);
  const auto status = tool->wait_for_exit(timeout);
  if (!status) throw std::runtime_error(name + " did not finish in time");
  if (*status != 0)
    throw std::runtime_error(name + " failed with status " + std::to_string(*status));
}

}  // namespace tallisk::test
