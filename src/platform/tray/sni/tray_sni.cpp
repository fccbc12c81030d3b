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
#include <optional>
#include <string>

#include "icon/ico_image.hpp"
#include "log/log.hpp"
#include "platform/dbus/session_bus_dbus.hpp"
#include "platform/files/small_file.hpp"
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

// The icon file's pictures. The file is opened first, without waiting, and only what was
// opened is examined and read: a FIFO or a device at the path, put there at any moment,
// cannot hold the tray. No file there is no error: the themed icon is shown then.
std::vector<argb_image> pictures_of(const file_path& icon_file) {
  const small_file file = read_small_file(icon_file, max_ico_file_bytes);
  switch (file.status) {
    case small_file_status::missing: return {};
    case small_file_status::not_a_regular_file: throw ico_error("it is not a regular file");
    case small_file_status::failed: throw ico_error("it cannot be read: " + file.error);
    case small_file_status::read: break;
  }
  if (file.bytes.size() > max_ico_file_bytes) throw ico_error("the file is too large for an icon");
  const auto* data = reinterpret_cast<const std::uint8_t*>(file.bytes.data());
  return decode_ico({data, file.bytes.size()});
}

item_look look_for(const std::optional<file_path>& icon_file, const std::string& tooltip,
                   const std::string& installed_icon_name) {
  item_look look{tooltip, {}, default_icon_name};
  if (!icon_file) return look;
  try {
    look.pictures = pictures_of(*icon_file);
    // Hosts prefer a themed name over the pictures when both are given: a name is only
    // offered for the program's own icon, never in place of a user's icon file.
    if (!look.pictures.empty()) look.themed_icon_name = installed_icon_name;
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
[[noreturn]] void serve_menu(sdbus::IConnection& bus, dbus_menu& menu,
                             watcher_registration& registration, const unique_fd& wake) {
  for (;;) {
    while (bus.processPendingRequest()) {
    }
    registration.tell_if_no_watcher(watcher_registration::clock::now());
    const auto poll_data = bus.getEventLoopPollData();
    std::optional<std::int64_t> timeout_us;
    if (const auto relative = poll_data.getRelativeTimeout()) timeout_us = relative->count();
    if (const auto check = registration.next_check()) {
      const auto until_check = std::chrono::duration_cast<std::chrono::microseconds>(
          *check - watcher_registration::clock::now());
      timeout_us = std::min(timeout_us.value_or(until_check.count()), until_check.count());
    }
    const int timeout_ms =
        timeout_us
            ? static_cast<int>(std::clamp<std::int64_t>((*timeout_us + 999) / 1000, 0, 60000))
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
                   const std::vector<menu_entry>& menu, std::function<void()> quit,
                   const tray_extras& extras) {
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
    status_notifier_item item(*bus, look_for(icon_file, tooltip, extras.installed_icon_name),
                              dbus_menu::object_path);
    const std::string service = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-1";
    bus->requestName(service);
    watcher_registration registration(*bus, service, extras.no_tray_host, extras.no_tray_host_wait);
    refresh_event = wake.get();
    serve_menu(*bus, tray_menu, registration, wake);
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
