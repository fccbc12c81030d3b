#pragma once

#include <memory>
#include <string>

#include "support/helpers/child_process.hpp"

namespace tallisk::test {

// A private X server (Xvfb) on a display number it picks itself.
class virtual_display {
 public:
  virtual_display();
  // The value for DISPLAY, such as ":12".
  const std::string& name() const { return name_; }
  std::string environment_entry() const { return "DISPLAY=" + name_; }

 private:
  std::string name_;
  std::unique_ptr<child_process> server_;
};

// A private D-Bus session bus that starts no service by itself.
class private_bus {
 public:
  private_bus();
  ~private_bus();
  // The value for DBUS_SESSION_BUS_ADDRESS.
  const std::string& address() const { return address_; }
  std::string environment_entry() const { return "DBUS_SESSION_BUS_ADDRESS=" + address_; }

 private:
  std::string config_file_;
  std::string address_;
  std::unique_ptr<child_process> daemon_;
};

}  // namespace tallisk::test
