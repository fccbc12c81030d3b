#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tallisk::test {

// The part of a panel that shows a tray icon: it reads a StatusNotifierItem's properties,
// reads its dbusmenu and clicks an entry, on the bus at `bus_address`. Every call asks the
// item anew, naming it by the service it registered with the watcher.
class tray_host {
 public:
  using pixmap = sdbus::Struct<std::int32_t, std::int32_t, std::vector<std::uint8_t>>;
  using tooltip = sdbus::Struct<std::string, std::vector<pixmap>, std::string, std::string>;
  using properties = std::map<std::string, sdbus::Variant>;

  struct menu_entry {
    std::int32_t id;
    // An entry without a label (a separator) shows as its type in brackets: "[separator]".
    std::string label;
  };

  explicit tray_host(const std::string& bus_address);

  // Every property of the item (GetAll of org.kde.StatusNotifierItem), what a host asks first.
  properties item_properties(const std::string& service) const;

  // The entries of the item's menu, at the path its Menu property names, in their order.
  std::vector<menu_entry> menu_entries(const std::string& service) const;
  std::vector<std::string> menu_labels(const std::string& service) const;

  // Clicks the menu entry `id`, as a host does when the user picks it.
  void click(const std::string& service, std::int32_t id) const;

  // The item's menu object, for calls no well-behaved host makes.
  std::unique_ptr<sdbus::IProxy> menu(const std::string& service) const;

  // The title of the item's tooltip: what a panel shows when the pointer rests on the icon.
  static std::string tooltip_title(const properties& item);

  sdbus::IConnection& connection() const { return *connection_; }

 private:
  std::unique_ptr<sdbus::IConnection> connection_;
};

}  // namespace tallisk::test
