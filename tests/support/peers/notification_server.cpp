#include "support/peers/notification_server.hpp"

#include <utility>

namespace tallisk::test {
namespace {

constexpr const char* service_name = "org.freedesktop.Notifications";
constexpr const char* service_path = "/org/freedesktop/Notifications";
constexpr const char* service_interface = "org.freedesktop.Notifications";

}  // namespace

notification_server::notification_server(const std::string& bus_address,
                                         notification_server_options options)
    : options_(std::move(options)),
      connection_(sdbus::createSessionBusConnectionWithAddress(bus_address)) {
  object_ = sdbus::createObject(*connection_, service_path);
  object_->registerMethod("GetCapabilities").onInterface(service_interface).implementedAs([this] {
    return options_.capabilities;
  });
  object_->registerMethod("GetServerInformation")
      .onInterface(service_interface)
      .withOutputParamNames("name", "vendor", "version", "spec_version")
      .implementedAs([] {
        return std::tuple<std::string, std::string, std::string, std::string>(
            "recording server", "tallisk tests", "1", "1.2");
      });
  object_->registerMethod("CloseNotification")
      .onInterface(service_interface)
      .implementedAs([](std::uint32_t) {});
  object_->registerMethod("Notify")
      .onInterface(service_interface)
      .implementedAs([this](sdbus::Result<std::uint32_t>&& result, std::string app_name,
                            std::uint32_t replaces_id, std::string app_icon, std::string summary,
                            std::string body, std::vector<std::string> actions,
                            std::map<std::string, sdbus::Variant> hints,
                            std::int32_t expire_timeout) {
        record({std::move(app_name), replaces_id, std::move(app_icon), std::move(summary),
                std::move(body), std::move(actions), std::move(hints), expire_timeout,
                object_->getCurrentlyProcessedMessage()->getSender()});
        switch (options_.reply) {
          case notify_reply::accept: {
            std::lock_guard lock(mutex_);
            result.returnResults(static_cast<std::uint32_t>(calls_.size()));
            break;
          }
          case notify_reply::refuse:
            result.returnError(sdbus::Error("org.freedesktop.DBus.Error.Failed",
                                            "notifications are switched off"));
            break;
          case notify_reply::refuse_repeat:
            result.returnError(sdbus::Error(
                "org.freedesktop.Notifications.Error.ExcessNotificationGeneration", ""));
            break;
          case notify_reply::hang: {
            std::lock_guard lock(mutex_);
            held_replies_.push_back(std::move(result));
            break;
          }
        }
      });
  object_->finishRegistration();
  // The name last: a client that sees the service finds every method in place.
  connection_->requestName(service_name);
  connection_->enterEventLoopAsync();
}

notification_server::~notification_server() {
  connection_->leaveEventLoop();
  object_.reset();
  // The held calls refer to the connection: they go before it does.
  held_replies_.clear();
}

std::vector<notify_call> notification_server::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<notify_call> notification_server::wait_for_calls(
    std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  recorded_.wait_for(lock, timeout, [&] { return calls_.size() >= count; });
  return calls_;
}

void notification_server::record(notify_call call) {
  {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  recorded_.notify_all();
}

}  // namespace tallisk::test
