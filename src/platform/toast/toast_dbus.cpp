// Notifications through the freedesktop notification service
// (org.freedesktop.Notifications on the session bus).

#include <sdbus-c++/sdbus-c++.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dbus/session_bus_dbus.hpp"
#include "platform/toast/toast.hpp"
#include "text/display_text.hpp"

namespace tallisk {
namespace {

constexpr const char* service_name = "org.freedesktop.Notifications";
constexpr const char* service_path = "/org/freedesktop/Notifications";
constexpr const char* service_interface = "org.freedesktop.Notifications";

// A service that hangs must not hold the caller (the link's event loop) for the bus's
// default 25 s; a healthy one answers in milliseconds.
constexpr auto call_timeout = std::chrono::seconds(2);

// "Short" and "long" as Windows shows them (about 5-7 s and 25 s).
constexpr std::int32_t short_expire_timeout_ms = 5000;
constexpr std::int32_t long_expire_timeout_ms = 25000;

// A page may send up to the link's largest message; servers show a few lines at most.
constexpr std::size_t max_title_code_points = 256;
constexpr std::size_t max_body_code_points = 2048;

// The freedesktop sound theme's name for an incoming message, what desktops play for a
// notification that asks for no particular sound.
constexpr const char* default_sound_name = "message-new-instant";
constexpr std::uint8_t normal_urgency = 1;

// The name of the installed desktop entry (tallisk.desktop): desktops file the notifications
// under the program it names, with its own settings.
constexpr const char* desktop_entry = "tallisk";

// Themed icon names that every freedesktop icon theme has; the program's own icon file is
// an ICO, which servers cannot be relied on to read. An error is told apart by its icon only.
constexpr const char* information_icon = "dialog-information";
constexpr const char* warning_icon = "dialog-warning";

// KDE's answer to a notification identical to one it showed less than a second before.
constexpr const char* repeat_refused =
    "org.freedesktop.Notifications.Error.ExcessNotificationGeneration";

[[noreturn]] void throw_readable(const sdbus::Error& error) {
  const std::string& name = error.getName();
  if (name == repeat_refused)
    throw toast_repeated(
        "the desktop did not show the notification again: it had shown the same one less than "
        "a second before");
  if (name == "org.freedesktop.DBus.Error.ServiceUnknown" ||
      name == "org.freedesktop.DBus.Error.NameHasNoOwner") {
    throw std::runtime_error("no notification service is running on the session bus");
  }
  if (name == "org.freedesktop.DBus.Error.Timeout" ||
      name == "org.freedesktop.DBus.Error.NoReply") {
    throw std::runtime_error("the notification service did not answer within " +
                             std::to_string(call_timeout.count()) + " s");
  }
  throw std::runtime_error("the notification service refused the notification: " + name +
                           (error.getMessage().empty() ? "" : ": " + error.getMessage()));
}

bool reads_body_markup(sdbus::IProxy& notifications) {
  std::vector<std::string> capabilities;
  notifications.callMethod("GetCapabilities")
      .onInterface(service_interface)
      .withTimeout(call_timeout)
      .storeResultsTo(capabilities);
  return std::ranges::find(capabilities, "body-markup") != capabilities.end();
}

std::map<std::string, sdbus::Variant> hints_for(const toast& toast) {
  std::map<std::string, sdbus::Variant> hints;
  hints["urgency"] = sdbus::Variant(normal_urgency);
  hints["desktop-entry"] = sdbus::Variant(std::string(desktop_entry));
  if (toast.sound == toast_sound::default_sound) {
    hints["sound-name"] = sdbus::Variant(std::string(default_sound_name));
  } else {
    hints["suppress-sound"] = sdbus::Variant(true);
  }
  return hints;
}

std::unique_ptr<sdbus::IConnection> open_session_bus() {
  try {
    // Bounded too: a bus that takes the connection and never answers must not hold the
    // caller any more than a notification service that never answers.
    return connect_session_bus(call_timeout);
  } catch (const no_session_bus& error) {
    throw std::runtime_error(std::string("cannot connect to the session bus: ") + error.what());
  }
}

// One connection for every notification of the process. GNOME takes a notification away
// when the connection that sent it closes, so it must outlast the notifications it sent.
class notification_connection {
 public:
  // The connection, opened anew where there was none or the bus closed the last one.
  sdbus::IConnection& get() {
    if (connection_) {
      try {
        // Messages the bus sent meanwhile (signals, NameAcquired) are read and dropped; a
        // connection the bus closed shows itself here.
        while (connection_->processPendingRequest()) {
        }
      } catch (const sdbus::Error&) {
        connection_.reset();
      }
    }
    if (!connection_) connection_ = open_session_bus();
    return *connection_;
  }

  // Notifications of different threads go out one after another on the one connection.
  std::mutex& lock() { return mutex_; }

 private:
  std::mutex mutex_;
  std::unique_ptr<sdbus::IConnection> connection_;
};

notification_connection& lasting_connection() {
  // Never destroyed: notifications may be asked for while the process ends.
  static auto* connection = new notification_connection;
  return *connection;
}

}  // namespace

void show_toast(const toast& toast) {
  auto& lasting = lasting_connection();
  const std::lock_guard lock(lasting.lock());
  sdbus::IConnection& connection = lasting.get();
  try {
    const auto notifications = sdbus::createProxy(connection, service_name, service_path);

    std::string body = displayable_text(toast.body, max_body_code_points);
    if (reads_body_markup(*notifications)) body = escape_markup(body);

    std::uint32_t notification_id = 0;
    notifications->callMethod("Notify")
        .onInterface(service_interface)
        .withTimeout(call_timeout)
        .withArguments(toast.app_id, std::uint32_t{0},  // a new notification, replacing none
                       std::string(toast.is_error ? warning_icon : information_icon),
                       displayable_text(toast.title, max_title_code_points), body,
                       std::vector<std::string>{},  // no actions
                       hints_for(toast),
                       toast.duration == toast_duration::short_duration ? short_expire_timeout_ms
                                                                        : long_expire_timeout_ms)
        .storeResultsTo(notification_id);
  } catch (const sdbus::Error& error) {
    throw_readable(error);
  }
}

}  // namespace tallisk
