#include "platform/tray/sni/tray_sni_registration.hpp"

#include <chrono>

#include "log/log.hpp"

namespace tallisk {
namespace {

constexpr const char* watcher_service = "org.kde.StatusNotifierWatcher";
// A watcher that does not answer must not hold the tray up; it gets another chance when it
// next (re)starts.
constexpr auto register_timeout = std::chrono::seconds(2);

bool means_no_watcher(const sdbus::Error& error) {
  return error.getName() == "org.freedesktop.DBus.Error.ServiceUnknown" ||
         error.getName() == "org.freedesktop.DBus.Error.NameHasNoOwner";
}

}  // namespace

watcher_registration::watcher_registration(sdbus::IConnection& bus, std::string item_service)
    : item_service_(std::move(item_service)),
      watcher_(sdbus::createProxy(bus, watcher_service, "/StatusNotifierWatcher")) {
  // Listening starts before the first attempt, so a watcher that starts in between is not
  // missed.
  watcher_changes_ = bus.addMatch(
      std::string("type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                  "member='NameOwnerChanged',arg0='") +
          watcher_service + "'",
      [this](sdbus::Message& message) {
        std::string name, old_owner, new_owner;
        message >> name >> old_owner >> new_owner;
        if (name != watcher_service) return;
        if (!new_owner.empty()) {
          register_item();
        } else if (!old_owner.empty()) {
          log_line(
              "the tray host (StatusNotifierWatcher) left: the tray icon is shown again "
              "when one starts");
        }
      });
  register_item();
}

void watcher_registration::register_item() {
  watcher_->callMethodAsync("RegisterStatusNotifierItem")
      .onInterface(watcher_service)
      .withTimeout(register_timeout)
      .withArguments(item_service_)
      .uponReplyInvoke([this](const sdbus::Error* error) { on_reply(error); });
}

void watcher_registration::on_reply(const sdbus::Error* error) {
  if (!error) {
    log_line("a tray host (StatusNotifierWatcher) shows the tray icon");
    return;
  }
  if (!means_no_watcher(*error)) {
    log_line(std::string("the tray host did not take the tray icon: ") + error->what());
  } else if (!said_no_watcher_) {
    said_no_watcher_ = true;
    log_line(
        "no tray host (StatusNotifierWatcher) on the D-Bus session bus: the tray icon is shown "
        "when one starts");
  }
}

}  // namespace tallisk
