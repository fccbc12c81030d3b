#include "support/peers/fake_watcher.hpp"

namespace tallisk::test {

fake_watcher::fake_watcher(const std::string& bus_address, bool answers)
    : connection_(sdbus::createSessionBusConnectionWithAddress(bus_address)),
      object_(sdbus::createObject(*connection_, "/StatusNotifierWatcher")) {
  object_->registerMethod("RegisterStatusNotifierItem")
      .onInterface("org.kde.StatusNotifierWatcher")
      .implementedAs([this, answers](sdbus::Result<>&& result, const std::string& service) {
        std::lock_guard lock(mutex_);
        registrations_.push_back({service, object_->getCurrentlyProcessedMessage()->getSender()});
        if (answers)
          result.returnResults();
        else
          unanswered_.push_back(std::move(result));
        changed_.notify_all();
      });
  object_->finishRegistration();
  connection_->requestName("org.kde.StatusNotifierWatcher");
  connection_->enterEventLoopAsync();
}

fake_watcher::~fake_watcher() { connection_->leaveEventLoop(); }

std::optional<fake_watcher::registration> fake_watcher::wait_for_registration(
    std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, timeout, [this] { return !registrations_.empty(); }))
    return std::nullopt;
  return registrations_.front();
}

}  // namespace tallisk::test
