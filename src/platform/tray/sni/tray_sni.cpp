// The tray icon on Linux desktops: a StatusNotifierItem with a dbusmenu menu, spoken directly
// over the D-Bus session bus, without a GUI toolkit.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include <chrono>
#include <cstdint>
#include <string>

#include "icon/ico_image.hpp"
#include "log/log.hpp"
#include "platform/dbus/session_bus_dbus.hpp"
#include "platform/files/file_system.hpp"
#include "platform/posix/unique_fd.hpp"
#include "platform/tray/sni/tray_sni_item.hpp"
#include "platform/tray/sni/tray_sni_menu.hpp"
#include "platform/tray/sni/tray_sni_registration.hpp"
#include "platform/tray/tray.hpp"
#include "text/translation.hpp"

namespace tallisk {
namespace {

constexpr const char* default_icon_name = "application-x-executable";
// Every call the tray makes (the bus's own, the registration) gives up after this long.
constexpr std::chrono::milliseconds call_timeout(2000);

item_look look_for(const std::optional<file_path>& icon_file, const std::string& tooltip) {
  item_look look{tooltip, {}, default_icon_name};
  if (!icon_file || kind_of_file(*icon_file) == file_kind::missing) return look;
  try {
    look.pictures = read_ico_file(icon_file->string());
    // Hosts prefer a themed name over the pictures when both are given.
    look.themed_icon_name.clear();
  } catch (const ico_error& e) {
    log_line("the icon file " + icon_file->string() +
             " cannot be shown, the default icon is used instead (" + e.what() + ")");
  }
  return look;
}

// The tray's wake-up for refresh_tray_menu, which other threads write to: the menu itself is
// only touched on the tray's thread, as sd-bus connections are not shared between threads.
std::atomic<int> refresh_event{-1};

// The bus's own event loop, which also wakes for refresh_tray_menu. Ends by throwing when
// the bus fails.
[[noreturn]] void serve_menu(sdbus::IConnection& bus, dbus_menu& menu, const unique_fd& wake) {
  for (;;) {
    while (bus.processPendingRequest()) {
    }
    const auto poll_data = bus.getEventLoopPollData();
    const auto relative = poll_data.getRelativeTimeout();
    const int timeout_ms =
        relative ? static_cast<int>(std::min<std::int64_t>((relative->count() + 999) / 1000, 60000))
                 : -1;
    pollfd watched[2] = {{poll_data.fd, poll_data.events, 0}, {wake.get(), POLLIN, 0}};
    const int count = wake.get() >= 0 ? 2 : 1;
    if (::poll(watched, count, timeout_ms) < 0 && errno != EINTR)
      throw sdbus::Error("org.freedesktop.DBus.Error.Failed", "poll on the session bus failed");
    if (count == 2 && (watched[1].revents & POLLIN)) {
      eventfd_t ignored = 0;
      ::eventfd_read(wake.get(), &ignored);
      menu.refresh();
    }
  }
}

// The rest of the program goes on without the tray; this thread has nothing more to do
// until a signal ends the process.
[[noreturn]] void wait_for_ever() {
  for (;;) ::pause();
}

}  // namespace

void run_tray_icon(const std::optional<file_path>& icon_file, const std::string& tooltip,
                   const std::vector<menu_entry>& menu, std::function<void()> quit) {
  std::unique_ptr<sdbus::IConnection> bus;
  try {
    bus = connect_session_bus(call_timeout);
  } catch (const no_session_bus& e) {
    log_line(std::string("no D-Bus session bus: the tray icon is not shown (") + e.what() + ")");
    wait_for_ever();
  }

  std::vector<menu_entry> entries = menu;
  entries.push_back({tr("Quit Tallisk"), std::move(quit)});

  const unique_fd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  try {
    dbus_menu tray_menu(*bus, std::move(entries));
    status_notifier_item item(*bus, look_for(icon_file, tooltip), dbus_menu::object_path);
    const std::string service = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-1";
    bus->requestName(service);
    watcher_registration registration(*bus, service);
    refresh_event = wake.get();
    serve_menu(*bus, tray_menu, wake);
  } catch (const sdbus::Error& e) {
    log_line(std::string("the tray icon cannot be shown: the D-Bus session bus failed (") +
             e.what() + ")");
  }
  refresh_event = -1;
  wait_for_ever();
}

void refresh_tray_menu() {
  const int fd = refresh_event.load();
  // Only a write: safe from any thread (and from a signal handler).
  if (fd >= 0) ::eventfd_write(fd, 1);
}

}  // namespace tallisk
