#include <sys/auxv.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "platform/autostart/autostart.hpp"
#include "platform/autostart/autostart_linux.hpp"
#include "platform/places/xdg/xdg_base_directories.hpp"
#include "text/utf8.hpp"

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

// A string value as a desktop entry holds it: a backslash doubled, and the line feed, tab
// and carriage return, which a value cannot hold as they are, as \n, \t and \r.
std::string string_value(std::string_view text) {
  std::string value;
  for (char c : text) {
    switch (c) {
      case '\\': value += "\\\\"; break;
      case '\n': value += "\\n"; break;
      case '\t': value += "\\t"; break;
      case '\r': value += "\\r"; break;
      default: value += c;
    }
  }
  return value;
}

// What keeps `path` out of a desktop entry, named for a log line, or nothing: a desktop
// entry is UTF-8 text, and of the control characters only the line feed, tab and carriage
// return have an escape in it.
std::optional<std::string> unwritable_character(std::string_view path) {
  if (!is_valid_utf8(path)) return "bytes that are not UTF-8";
  for (const char32_t c : code_points_from_utf8(path)) {
    const bool control = c < 0x20 || (c >= 0x7f && c <= 0x9f);
    if (control && c != U'\n' && c != U'\t' && c != U'\r') {
      char name[16];
      std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
      return std::string("the control character ") + name;
    }
  }
  return std::nullopt;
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
  const std::string path = program.string();
  if (const auto refused = unwritable_character(path))
    throw std::runtime_error("cannot write an autostart entry for this program: its path holds " +
                             *refused + ", which a desktop entry cannot hold");
  // Inside a quoted argument '"', '`', '$' and '\' take a backslash; '%' starts a field code
  // and is written '%%'. The value's own escapes come on top.
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  // Shown in the desktops' lists of what starts at sign-in, so that a user can see and
  // untick it there; TryExec has a removed program's entry skipped rather than failing.
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Tallisk\n"
         "Comment=Sends copied part codes to connected pages\n"
         "Icon=tallisk\n"
         "TryExec=" +
         string_value(path) +
         "\n"
         "Exec=" +
         string_value(quoted) +
         "\n"
         "Terminal=false\n";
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
  // Made first: a path that cannot go into an entry leaves nothing behind.
  const std::string text = autostart_entry_text(running_program());
  fs::create_directories(entry.parent_path());
  // Written beside it and renamed over it: the desktop never reads half an entry.
  const fs::path partial = entry.string() + ".new";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << text;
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
