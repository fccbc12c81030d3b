#include <sys/auxv.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "platform/autostart/autostart.hpp"
#include "platform/autostart/autostart_linux.hpp"
#include "platform/places/xdg/xdg_base_directories.hpp"

namespace tallisk {

namespace fs = std::filesystem;

namespace {

// $XDG_CONFIG_HOME/autostart/tallisk.desktop, by the XDG rules.
fs::path user_entry() {
  const auto config_folder = xdg_config_home();
  if (!config_folder)
    throw std::runtime_error(
        "no autostart folder: neither XDG_CONFIG_HOME nor HOME is an absolute path");
  return *config_folder / "autostart" / "tallisk.desktop";
}

// execve's own path argument: the path the program was started by. A relative one is
// relative to the folder it was started in, which the program never leaves.
fs::path running_program() {
  const auto* started_as = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
  if (!started_as) throw std::runtime_error("cannot tell the path this program was started by");
  return program_to_start(started_as, fs::current_path(), package_link);
}

// `Hidden=true` in the user's entry turns it off (that is how a system-wide entry is
// turned off for one user), as does GNOME's own switch.
bool entry_turned_off(const fs::path& entry) {
  std::ifstream in(entry);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return true;
  }
  return false;
}

}  // namespace

fs::path program_to_start(const fs::path& started_as, const fs::path& working_directory,
                          const fs::path& link_on_path) {
  const fs::path absolute =
      (started_as.is_absolute() ? started_as : working_directory / started_as).lexically_normal();
  std::error_code error;
  if (absolute == link_on_path && fs::exists(absolute, error)) return absolute;
  fs::path resolved = fs::canonical(absolute, error);
  // The path itself is left out: it may hold anything, a line feed among it.
  if (error) throw std::system_error(error, "cannot find the program file it was started by");
  return resolved;
}

std::string autostart_entry_text(const fs::path& program) {
  // Inside a quoted argument '"', '`', '$' and '\' take a backslash; then the value's own
  // escaping doubles every backslash; '%' starts a field code and is written '%%'.
  std::string quoted = "\"";
  for (char c : program.string()) {
    if (c == '"' || c == '`' || c == '$') quoted += "\\\\";
    if (c == '\\') quoted += "\\\\\\";
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Tallisk\n"
         "Comment=Sends copied part codes to connected pages\n"
         "Exec=" +
         quoted +
         "\n"
         "Terminal=false\n"
         "NoDisplay=true\n";
}

bool starts_at_sign_in() {
  const fs::path entry = user_entry();
  std::error_code error;
  return fs::is_regular_file(entry, error) && !entry_turned_off(entry);
}

void set_start_at_sign_in(bool on) {
  const fs::path entry = user_entry();
  if (!on) {
    std::error_code error;
    fs::remove(entry, error);
    if (error) throw std::system_error(error, "cannot remove " + entry.string());
    return;
  }
  fs::create_directories(entry.parent_path());
  // Written beside it and renamed over it: the desktop never reads half an entry.
  const fs::path partial = entry.string() + ".new";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << autostart_entry_text(running_program());
    out.close();
    if (!out) {
      std::error_code ignored;
      fs::remove(partial, ignored);
      throw std::runtime_error("cannot write " + partial.string());
    }
  }
  fs::rename(partial, entry);
}

bool machine_starts_at_sign_in() { return false; }

}  // namespace tallisk
