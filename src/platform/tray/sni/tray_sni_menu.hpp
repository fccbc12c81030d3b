#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/tray/tray.hpp"

namespace tallisk {

// The tray's menu as a com.canonical.dbusmenu object, which the tray host draws itself:
// the entries in order, a separator before the last one when there are others. Labels and
// checks are read each time the host asks for them.
class dbus_menu {
 public:
  static constexpr const char* object_path = "/MenuBar";

  dbus_menu(sdbus::IConnection& bus, std::vector<menu_entry> entries);

  // Labels or checks may have changed: what did is told to the host. On the bus's own thread.
  void refresh();

 private:
  struct menu_item {
    menu_entry entry;
    bool separator = false;
  };
  // What an entry shows, to tell when it changed.
  struct shown {
    std::string label;
    bool enabled = false;
    std::optional<bool> checked;
    bool operator==(const shown&) const = default;
  };
  using properties = std::map<std::string, sdbus::Variant>;
  using layout_node = sdbus::Struct<std::int32_t, properties, std::vector<sdbus::Variant>>;
  using event = sdbus::Struct<std::int32_t, std::string, sdbus::Variant, std::uint32_t>;

  bool has_item(std::int32_t id) const;
  properties properties_of(std::int32_t id, const std::vector<std::string>& names) const;
  layout_node layout_of(std::int32_t id, std::int32_t depth,
                        const std::vector<std::string>& names) const;
  void run_command(std::int32_t id) const;
  shown shown_now(std::int32_t id) const;
  // Compares each entry with what the host was last told and, where any differs, tells the
  // host (the changed properties and a new layout revision). Whether anything had changed.
  bool bring_up_to_date();
  // Whether the layout moved on since a host last fetched it: after a change no signal told.
  bool layout_changed_since_fetched();

  // Item ids are 1 + the index; 0 is the root, which only holds the others.
  std::vector<menu_item> items_;
  // Each entry's properties as the host was last told them, by index.
  std::vector<shown> told_;
  std::uint32_t revision_ = 1;
  std::uint32_t fetched_revision_ = 0;
  std::unique_ptr<sdbus::IObject> object_;
};

}  // namespace tallisk
