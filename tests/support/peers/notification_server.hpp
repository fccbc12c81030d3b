#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tallisk::test {

// The arguments of one org.freedesktop.Notifications.Notify call, exactly as they arrived.
struct notify_call {
  std::string app_name;
  std::uint32_t replaces_id = 0;
  std::string app_icon;
  std::string summary;
  std::string body;
  std::vector<std::string> actions;
  std::map<std::string, sdbus::Variant> hints;
  std::int32_t expire_timeout = 0;
  // The unique bus name of the connection it came on.
  std::string sender;
};

// How the server answers Notify. GetCapabilities is always answered.
enum class notify_reply {
  accept,  // returns a new notification id
  refuse,  // returns the D-Bus error "org.freedesktop.DBus.Error.Failed"
  // KDE's answer to a notification identical to one shown less than a second before.
  refuse_repeat,
  hang,  // never replies
};

struct notification_server_options {
  std::vector<std::string> capabilities = {"body"};
  notify_reply reply = notify_reply::accept;
};

// A freedesktop notification server on a given bus that shows nothing and records every
// Notify call. It owns org.freedesktop.Notifications from construction to destruction and
// serves on a thread of its own.
class notification_server {
 public:
  explicit notification_server(const std::string& bus_address,
                               notification_server_options options = {});
  ~notification_server();
  notification_server(const notification_server&) = delete;
  notification_server& operator=(const notification_server&) = delete;

  // Every Notify call so far, oldest first.
  std::vector<notify_call> calls() const;

  // The calls once there are at least `count` of them, or all there are after `timeout`.
  std::vector<notify_call> wait_for_calls(std::size_t count,
                                          std::chrono::milliseconds timeout) const;

 private:
  void record(notify_call call);

  notification_server_options options_;
  mutable std::mutex mutex_;
  mutable std::condition_variable recorded_;
  std::vector<notify_call> calls_;
  // Replies held back by a hanging server; dropped unanswered at the end.
  std::vector<sdbus::Result<std::uint32_t>> held_replies_;
  std::unique_ptr<sdbus::IConnection> connection_;
  std::unique_ptr<sdbus::IObject> object_;
};

}  // namespace tallisk::test
