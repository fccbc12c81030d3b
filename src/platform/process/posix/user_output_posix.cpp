#include <cstdio>

#include "platform/process/user_output.hpp"

namespace tallisk {

std::vector<std::string> program_arguments(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{};
}

void tell_user(std::string_view text, bool is_error) {
  std::FILE* stream = is_error ? stderr : stdout;
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace tallisk
