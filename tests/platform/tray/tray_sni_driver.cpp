// Runs the tray icon as the program does, for tests that look at it from the bus.
// Usage: tray_sni_driver ICON_FILE|- [--live | --installed-icon-name NAME | --no-tray-host]
// With --no-tray-host, a second without a tray host writes "no tray host" on standard output.
// Its one menu entry writes "clicked" on standard output; the quit command writes "quit"
// and ends the process with status 0.
// With --live the menu instead holds entries that change: a disabled line "changes N",
// where N counts the SIGUSR1 signals received (each one refreshes the tray from a thread of
// its own, as the link's status does), and a check item "Toggle" that each click flips. A
// SIGUSR2 counts as a change too, without a refresh: a change nothing announced.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/tray/tray.hpp"

namespace {

std::atomic<int> changes{0};
std::atomic<bool> toggled{false};

std::vector<tallisk::menu_entry> live_menu() {
  sigset_t changing;
  sigemptyset(&changing);
  sigaddset(&changing, SIGUSR1);
  sigaddset(&changing, SIGUSR2);
  // Blocked before any thread starts, so that only the waiting thread takes them.
  pthread_sigmask(SIG_BLOCK, &changing, nullptr);
  std::thread([changing] {
    for (;;) {
      int signal_number = 0;
      if (sigwait(&changing, &signal_number) == 0) {
        ++changes;
        if (signal_number == SIGUSR1) tallisk::refresh_tray_menu();
      }
    }
  }).detach();
  return {
      {.label = "",
       .on_click =
           [] {
             std::puts("status clicked");
             std::fflush(stdout);
           },
       .current_label = [] { return "changes " + std::to_string(changes.load()); },
       .enabled = false},
      {.label = "Toggle",
       .on_click = [] { toggled = !toggled; },
       .checked = [] { return toggled.load(); }},
  };
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<tallisk::file_path> icon_file;
  if (argc > 1 && std::string(argv[1]) != "-") icon_file = argv[1];
  const bool live = argc > 2 && std::string(argv[2]) == "--live";
  tallisk::tray_extras extras;
  if (argc > 2 && std::string(argv[2]) == "--no-tray-host") {
    extras.no_tray_host = [] {
      std::puts("no tray host");
      std::fflush(stdout);
    };
    extras.no_tray_host_wait = std::chrono::seconds(1);
  }
  if (argc > 3 && std::string(argv[2]) == "--installed-icon-name")
    extras.installed_icon_name = argv[3];

  std::vector<tallisk::menu_entry> menu{{"Say_hello", [] {
                                           std::puts("clicked");
                                           std::fflush(stdout);
                                         }}};
  if (live) menu = live_menu();
  tallisk::run_tray_icon(
      icon_file, "Tallisk", menu,
      [] {
        std::puts("quit");
        std::fflush(stdout);
        std::_Exit(0);
      },
      extras);
  return 1;
}
