#include "platform/tray/sni/tray_sni_registration.hpp"

#include <chrono>
#include <thread>
#include <utility>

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

watcher_registration::watcher_registration(sdbus::IConnection& bus, std::string item_service,
                                           std::function<void()> no_watcher,
                                           std::chrono::milliseconds wait)
    : no_watcher_(std::move(no_watcher)),
      wait_(wait),
      item_service_(std::move(item_service)),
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
          without_watcher_since_ = clock::now();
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
    without_watcher_since_.reset();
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

std::optional<watcher_registration::clock::time_point> watcher_registration::next_check() const {
  if (!no_watcher_ || !without_watcher_since_) return std::nullopt;
  return *without_watcher_since_ + wait_;
}

void watcher_registration::tell_if_no_watcher(clock::time_point now) {
  const auto due = next_check();
  if (!due || now < *due) return;
  log_line("no tray host has shown the tray icon for " +
           std::to_string(std::chrono::duration_cast<std::chrono::seconds>(wait_).count()) +
           " s: the user is told that there is no tray menu");
  // Once only: a desktop without a tray stays one, and the user was told.
  std::thread(std::exchange(no_watcher_, {})).detach();
}

}  // namespace tallisk
