#include "platform/dbus/session_bus_dbus.hpp"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace tallisk {
namespace {

struct close_bus {
  void operator()(sd_bus* bus) const { sd_bus_close_unref(bus); }
};
using bus_handle = std::unique_ptr<sd_bus, close_bus>;

no_session_bus failure(const char* what, int negative_errno) {
  return no_session_bus(std::string(what) + ": " + std::strerror(-negative_errno));
}

// Why the bus could not be connected to, in words where the system's own would puzzle.
no_session_bus connect_failure(int negative_errno) {
  switch (-negative_errno) {
    case ENOMEDIUM:  // sd-bus's answer when it has nowhere to look
      return no_session_bus(
          "no session bus is known: neither DBUS_SESSION_BUS_ADDRESS nor XDG_RUNTIME_DIR is set");
    case ENOENT:
    case ECONNREFUSED: return no_session_bus("no session bus is listening at its address");
    default: return failure("cannot connect", negative_errno);
  }
}

// sdbus-c++ waits without a limit for the bus to finish its greeting, so a socket that
// takes the connection and then says nothing would hold the tray for ever. A first
// connection of our own, driven by hand, finds that out within the limit.
void expect_answer(std::chrono::milliseconds timeout) {
  sd_bus* opened = nullptr;
  if (int r = sd_bus_open_user(&opened); r < 0) throw connect_failure(r);
  const bus_handle bus(opened);

  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const int processed = sd_bus_process(bus.get(), nullptr);
    if (processed < 0) throw failure("the bus broke off", processed);
    if (sd_bus_is_ready(bus.get()) > 0) return;
    if (processed > 0) continue;
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      throw no_session_bus("the bus did not answer within " + std::to_string(timeout.count()) +
                           " ms");
    if (int r = sd_bus_wait(bus.get(), static_cast<std::uint64_t>(left.count())); r < 0)
      throw failure("the bus broke off", r);
  }
}

}  // namespace

std::unique_ptr<sdbus::IConnection> connect_session_bus(std::chrono::milliseconds call_timeout) {
  expect_answer(call_timeout);
  try {
    auto bus = sdbus::createSessionBusConnection();
    bus->setMethodCallTimeout(call_timeout);
    return bus;
  } catch (const sdbus::Error& e) {
    throw no_session_bus(e.getMessage());
  }
}

}  // namespace tallisk
