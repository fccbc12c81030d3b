#include "support/peers/xclip_copy.hpp"

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "support/peers/x_selection_owner.hpp"

namespace tallisk::test {

xclip_copy::xclip_copy(const std::string& display, const std::string& bytes,
                       const std::string& target) {
  auto file = directory_.path() / "content";
  std::ofstream(file, std::ios::binary) << bytes;
  child_options options;
  options.environment = {"DISPLAY=" + display};
  // -quiet keeps xclip in the foreground, where it tells of each request it serves.
  options.stdout_file = options.stderr_file = directory_.path() / "xclip.out";
  xclip_ = std::make_unique<child_process>(
      std::vector<std::string>{"xclip", "-selection", "clipboard", "-quiet", "-t", target, "-i",
                               file.string()},
      std::move(options));
  if (!wait_for_clipboard_owner(display, true, std::chrono::seconds(5)))
    throw std::runtime_error("xclip did not take the clipboard");
}

}  // namespace tallisk::test
