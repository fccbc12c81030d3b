// Runs the tray icon as the program does, for tests that look at it from the bus.
// Usage: tray_sni_driver ICON_FILE|-
// Its one menu entry writes "clicked" on standard output; the quit command writes "quit"
// and ends the process with status 0.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/tray.hpp"

int main(int argc, char** argv) {
  std::optional<std::filesystem::path> icon_file;
  if (argc > 1 && std::string(argv[1]) != "-") icon_file = argv[1];

  std::vector<tallisk::menu_entry> menu{{"Say_hello", [] {
                                            std::puts("clicked");
                                            std::fflush(stdout);
                                          }}};
  tallisk::run_tray_icon(icon_file, "Tallisk", menu, [] {
    std::puts("quit");
    std::fflush(stdout);
    std::_Exit(0);
  });
  return 1;
}
