// The tray icon on Linux desktops: a StatusNotifierItem with a dbusmenu menu, spoken directly
// over the D-Bus session bus, without a GUI toolkit.
#include <unistd.h>

#include <chrono>
#include <string>

#include "icon/ico_image.hpp"
#include "log/log.hpp"
#include "platform/tray.hpp"
#include "platform/session_bus_dbus.hpp"
#include "platform/tray_sni_item.hpp"
#include "platform/tray_sni_menu.hpp"
#include "platform/tray_sni_registration.hpp"

namespace tallisk {
namespace {

constexpr const char* default_icon_name = "application-x-executable";
// Every call the tray makes (the bus's own, the registration) gives up after this long.
constexpr std::chrono::milliseconds call_timeout(2000);

item_look look_for(const std::optional<std::filesystem::path>& icon_file,
                   const std::string& tooltip) {
  item_look look{tooltip, {}, default_icon_name};
  std::error_code ignored;
  if (!icon_file || !std::filesystem::exists(*icon_file, ignored)) return look;
  try {
    look.pictures = read_ico_file(*icon_file);
    // Hosts prefer a themed name over the pictures when both are given.
    look.themed_icon_name.clear();
  } catch (const ico_error& e) {
    log_line("the icon file " + icon_file->string() +
                        " cannot be shown, the default icon is used instead (" + e.what() + ")");
  }
  return look;
}

// The rest of the program goes on without the tray; this thread has nothing more to do
// until a signal ends the process.
[[noreturn]] void wait_for_ever() {
  for (;;) ::pause();
}

}  // namespace

void run_tray_icon(const std::optional<std::filesystem::path>& icon_file,
                   const std::string& tooltip, const std::vector<menu_entry>& menu,
                   std::function<void()> quit) {
  std::unique_ptr<sdbus::IConnection> bus;
  try {
    bus = connect_session_bus(call_timeout);
  } catch (const no_session_bus& e) {
    log_line(std::string("no D-Bus session bus: the tray icon is not shown (") +
                        e.what() + ")");
    wait_for_ever();
  }

  std::vector<menu_command> commands;
  for (const auto& entry : menu) commands.push_back({entry.label, entry.on_click});
  commands.push_back({"Quit Tallisk", std::move(quit)});

  try {
    dbus_menu tray_menu(*bus, std::move(commands));
    status_notifier_item item(*bus, look_for(icon_file, tooltip), dbus_menu::object_path);
    const std::string service =
        "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-1";
    bus->requestName(service);
    watcher_registration registration(*bus, service);
    bus->enterEventLoop();
  } catch (const sdbus::Error& e) {
    log_line(
        std::string("the tray icon cannot be shown: the D-Bus session bus failed (") + e.what() +
        ")");
  }
  wait_for_ever();
}

}  // namespace tallisk
