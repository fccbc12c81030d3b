#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tallisk {

struct menu_command {
  std::string label;
  std::function<void()> run;
};

// The tray's menu as a com.canonical.dbusmenu object, which the tray host draws itself:
// the commands in order, a separator before the last one when there are others.
class dbus_menu {
 public:
  static constexpr const char* object_path = "/MenuBar";

  dbus_menu(sdbus::IConnection& bus, std::vector<menu_command> commands);

 private:
  struct menu_item {
    std::string label;
    std::function<void()> run;
    bool separator = false;
  };
  using properties = std::map<std::string, sdbus::Variant>;
  using layout_node = sdbus::Struct<std::int32_t, properties, std::vector<sdbus::Variant>>;
  using event = sdbus::Struct<std::int32_t, std::string, sdbus::Variant, std::uint32_t>;

  bool has_item(std::int32_t id) const;
  properties properties_of(std::int32_t id, const std::vector<std::string>& names) const;
  layout_node layout_of(std::int32_t id, std::int32_t depth,
                        const std::vector<std::string>& names) const;
  void run_command(std::int32_t id) const;

  // Item ids are 1 + the index; 0 is the root, which only holds the others.
  std::vector<menu_item> items_;
  std::unique_ptr<sdbus::IObject> object_;
};

}  // namespace tallisk
