#include "platform/tray/sni/tray_sni_menu.hpp"

#include <algorithm>
#include <exception>

#include "log/log.hpp"
#include "text/translation.hpp"

namespace tallisk {
namespace {

constexpr const char* menu_interface = "com.canonical.dbusmenu";

// The menu's direction follows the language of its labels.
std::string text_direction() { return right_to_left() ? "rtl" : "ltr"; }

// dbusmenu reads one underscore as the mark of an access key; a label shows its own
// underscores only when they are doubled.
std::string dbusmenu_label(const std::string& label) {
  std::string result;
  for (char c : label) {
    if (c == '_') result += '_';
    result += c;
  }
  return result;
}

sdbus::Error no_such_item(std::int32_t id) {
  return sdbus::Error("org.freedesktop.DBus.Error.InvalidArgs",
                      "the menu has no item " + std::to_string(id));
}

}  // namespace

dbus_menu::dbus_menu(sdbus::IConnection& bus, std::vector<menu_entry> entries)
    : object_(sdbus::createObject(bus, object_path)) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i + 1 == entries.size() && i > 0) items_.push_back({{}, true});
    items_.push_back({std::move(entries[i])});
  }
  for (std::int32_t id = 1; id <= static_cast<std::int32_t>(items_.size()); ++id)
    told_.push_back(shown_now(id));

  object_->registerMethod("GetLayout")
      .onInterface(menu_interface)
      .withInputParamNames("parentId", "recursionDepth", "propertyNames")
      .withOutputParamNames("revision", "layout")
      .implementedAs(
          [this](std::int32_t parent, std::int32_t depth, const std::vector<std::string>& names) {
            if (!has_item(parent)) throw no_such_item(parent);
            // The revision sent names what is served now, so it is brought up to date first.
            bring_up_to_date();
            fetched_revision_ = revision_;
            return std::tuple{revision_, layout_of(parent, depth, names)};
          });
  object_->registerMethod("GetGroupProperties")
      .onInterface(menu_interface)
      .withInputParamNames("ids", "propertyNames")
      .withOutputParamNames("properties")
      .implementedAs([this](std::vector<std::int32_t> ids, const std::vector<std::string>& names) {
        // An empty list asks for every item.
        if (ids.empty())
          for (std::int32_t id = 0; id <= static_cast<std::int32_t>(items_.size()); ++id)
            ids.push_back(id);
        std::vector<sdbus::Struct<std::int32_t, properties>> result;
        for (std::int32_t id : ids)
          if (has_item(id)) result.emplace_back(id, properties_of(id, names));
        return result;
      });
  object_->registerMethod("GetProperty")
      .onInterface(menu_interface)
      .withInputParamNames("id", "name")
      .withOutputParamNames("value")
      .implementedAs([this](std::int32_t id, const std::string& name) {
        if (!has_item(id)) throw no_such_item(id);
        auto found = properties_of(id, {name});
        if (found.empty())
          throw sdbus::Error("org.freedesktop.DBus.Error.InvalidArgs",
                             "menu item " + std::to_string(id) + " has no property " + name);
        return found.begin()->second;
      });
  // The reply goes out before the command runs: the quit command does not come back, and
  // the host should not wait on what a command does.
  object_->registerMethod("Event")
      .onInterface(menu_interface)
      .withInputParamNames("id", "eventId", "data", "timestamp")
      .implementedAs([this](sdbus::Result<>&& result, std::int32_t id, const std::string& event_id,
                            const sdbus::Variant&, std::uint32_t) {
        if (!has_item(id)) return result.returnError(no_such_item(id));
        result.returnResults();
        if (event_id == "clicked") run_command(id);
        bring_up_to_date();
      });
  object_->registerMethod("EventGroup")
      .onInterface(menu_interface)
      .withInputParamNames("events")
      .withOutputParamNames("idErrors")
      .implementedAs([this](sdbus::Result<std::vector<std::int32_t>>&& result,
                            const std::vector<event>& events) {
        std::vector<std::int32_t> unknown;
        std::vector<std::int32_t> clicked;
        for (const auto& item_event : events) {
          const std::int32_t id = std::get<0>(item_event);
          if (!has_item(id))
            unknown.push_back(id);
          else if (std::get<1>(item_event) == "clicked")
            clicked.push_back(id);
        }
        result.returnResults(unknown);
        for (std::int32_t id : clicked) run_command(id);
        bring_up_to_date();
      });
  object_->registerMethod("AboutToShow")
      .onInterface(menu_interface)
      .withInputParamNames("id")
      .withOutputParamNames("needUpdate")
      .implementedAs([this](std::int32_t id) {
        if (!has_item(id)) throw no_such_item(id);
        return layout_changed_since_fetched();
      });
  object_->registerMethod("AboutToShowGroup")
      .onInterface(menu_interface)
      .withInputParamNames("ids")
      .withOutputParamNames("updatesNeeded", "idErrors")
      .implementedAs([this](const std::vector<std::int32_t>& ids) {
        std::vector<std::int32_t> unknown;
        std::copy_if(ids.begin(), ids.end(), std::back_inserter(unknown),
                     [this](std::int32_t id) { return !has_item(id); });
        std::vector<std::int32_t> outdated;
        if (layout_changed_since_fetched()) outdated.push_back(0);
        return std::tuple{outdated, unknown};
      });

  object_->registerProperty("Version").onInterface(menu_interface).withGetter([] {
    return std::uint32_t{3};
  });
  object_->registerProperty("TextDirection").onInterface(menu_interface).withGetter([] {
    return text_direction();
  });
  object_->registerProperty("Status").onInterface(menu_interface).withGetter([] {
    return std::string("normal");
  });
  object_->registerProperty("IconThemePath").onInterface(menu_interface).withGetter([] {
    return std::vector<std::string>{};
  });

  object_->registerSignal("ItemsPropertiesUpdated")
      .onInterface(menu_interface)
      .withParameters<std::vector<sdbus::Struct<std::int32_t, properties>>,
                      std::vector<sdbus::Struct<std::int32_t, std::vector<std::string>>>>(
          "updatedProps", "removedProps");
  object_->registerSignal("LayoutUpdated")
      .onInterface(menu_interface)
      .withParameters<std::uint32_t, std::int32_t>("revision", "parent");
  object_->registerSignal("ItemActivationRequested")
      .onInterface(menu_interface)
      .withParameters<std::int32_t, std::uint32_t>("id", "timestamp");

  object_->finishRegistration();
}

bool dbus_menu::has_item(std::int32_t id) const {
  return id >= 0 && id <= static_cast<std::int32_t>(items_.size());
}

dbus_menu::properties dbus_menu::properties_of(std::int32_t id,
                                               const std::vector<std::string>& names) const {
  properties all;
  if (id == 0) {
    all["children-display"] = std::string("submenu");
    // Read by the hosts that take the direction from the layout rather than TextDirection.
    all["text-direction"] = text_direction();
  } else if (const menu_item& item = items_[static_cast<std::size_t>(id - 1)]; !item.separator) {
    all["label"] = dbusmenu_label(label_now(item.entry));
    all["enabled"] = item.entry.enabled;
    all["visible"] = true;
    if (item.entry.checked) {
      all["toggle-type"] = std::string("checkmark");
      all["toggle-state"] = std::int32_t{item.entry.checked() ? 1 : 0};
    }
  } else {
    all["type"] = std::string("separator");
  }
  if (names.empty()) return all;
  properties wanted;
  for (const auto& name : names)
    if (auto found = all.find(name); found != all.end()) wanted.insert(*found);
  return wanted;
}

dbus_menu::layout_node dbus_menu::layout_of(std::int32_t id, std::int32_t depth,
                                            const std::vector<std::string>& names) const {
  std::vector<sdbus::Variant> children;
  // A depth of -1 means the whole tree, 0 the item alone; only the root has children.
  if (id == 0 && depth != 0)
    for (std::int32_t child = 1; child <= static_cast<std::int32_t>(items_.size()); ++child)
      children.emplace_back(layout_of(child, depth - 1, names));
  return layout_node{id, properties_of(id, names), std::move(children)};
}

void dbus_menu::run_command(std::int32_t id) const {
  if (id == 0) return;
  const menu_item& item = items_[static_cast<std::size_t>(id - 1)];
  // A disabled entry only tells; a host that clicks it anyway runs nothing.
  if (item.separator || !item.entry.enabled || !item.entry.on_click) return;
  // A failing command must not take the tray down with it.
  try {
    item.entry.on_click();
  } catch (const std::exception& e) {
    log_line("the menu command \"" + label_now(item.entry) + "\" failed: " + e.what());
  }
}

void dbus_menu::refresh() { bring_up_to_date(); }

dbus_menu::shown dbus_menu::shown_now(std::int32_t id) const {
  const menu_item& item = items_[static_cast<std::size_t>(id - 1)];
  if (item.separator) return {};
  return {label_now(item.entry), item.entry.enabled,
          item.entry.checked ? std::optional(item.entry.checked()) : std::nullopt};
}

bool dbus_menu::bring_up_to_date() {
  std::vector<sdbus::Struct<std::int32_t, properties>> updated;
  for (std::int32_t id = 1; id <= static_cast<std::int32_t>(items_.size()); ++id) {
    shown now = shown_now(id);
    shown& told = told_[static_cast<std::size_t>(id - 1)];
    if (now == told) continue;
    told = std::move(now);
    updated.emplace_back(id, properties_of(id, {}));
  }
  if (updated.empty()) return false;
  ++revision_;
  // Hosts differ in which they follow: some read the properties given, others ask for the
  // layout again when its revision moves on.
  object_->emitSignal("ItemsPropertiesUpdated")
      .onInterface(menu_interface)
      .withArguments(updated, std::vector<sdbus::Struct<std::int32_t, std::vector<std::string>>>{});
  object_->emitSignal("LayoutUpdated")
      .onInterface(menu_interface)
      .withArguments(revision_, std::int32_t{0});
  return true;
}

bool dbus_menu::layout_changed_since_fetched() {
  bring_up_to_date();
  return revision_ != fetched_revision_;
}

}  // namespace tallisk
