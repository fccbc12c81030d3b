#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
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

  // The item's menu is about to be shown: AboutToShow on the root, whether the item says the
  // host must fetch the layout again.
  bool about_to_show(const std::string& service) const;

  // A left click on the icon as Plasma 5.27 and Cinnamon take it: Activate first, and only
  // when the item refuses it, the menu is opened (AboutToShow, then the layout fetched). The
  // labels of the menu so opened, or nothing where the click went to Activate.
  std::optional<std::vector<std::string>> left_click(const std::string& service) const;

  // The item's menu object, for calls no well-behaved host makes.
  std::unique_ptr<sdbus::IProxy> menu(const std::string& service) const;

  // The title of the item's tooltip: what a panel shows when the pointer rests on the icon.
  static std::string tooltip_title(const properties& item);

  sdbus::IConnection& connection() const { return *connection_; }

 private:
  std::unique_ptr<sdbus::IConnection> connection_;
};

// What a host hears from an item's menu: the signals that tell it to read the menu again,
// in the order they came. Listens on a connection and thread of its own.
class menu_signals {
 public:
  struct updated_item {
    std::int32_t id;
    tray_host::properties properties;
  };

  menu_signals(const std::string& bus_address, const std::string& service,
               const std::string& menu_path = "/MenuBar");
  ~menu_signals();
  menu_signals(const menu_signals&) = delete;
  menu_signals& operator=(const menu_signals&) = delete;

  // The revisions LayoutUpdated named for the root, and every item ItemsPropertiesUpdated
  // carried, so far.
  std::vector<std::uint32_t> layout_revisions() const;
  std::vector<updated_item> updated_items() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::uint32_t> layout_revisions_;
  std::vector<updated_item> updated_items_;
  std::unique_ptr<sdbus::IConnection> connection_;
  std::unique_ptr<sdbus::IProxy> menu_;
};

}  // namespace tallisk::test
