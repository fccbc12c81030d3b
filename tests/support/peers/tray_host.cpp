#include "support/peers/tray_host.hpp"

namespace tallisk::test {

namespace {

constexpr const char* item_path = "/StatusNotifierItem";
constexpr const char* item_interface = "org.kde.StatusNotifierItem";
constexpr const char* menu_interface = "com.canonical.dbusmenu";

using layout_node = sdbus::Struct<std::int32_t, tray_host::properties, std::vector<sdbus::Variant>>;

}  // namespace

tray_host::tray_host(const std::string& bus_address)
    : connection_(sdbus::createSessionBusConnectionWithAddress(bus_address)) {}

tray_host::properties tray_host::item_properties(const std::string& service) const {
  properties all;
  sdbus::createProxy(*connection_, service, item_path)
      ->callMethod("GetAll")
      .onInterface("org.freedesktop.DBus.Properties")
      .withArguments(std::string(item_interface))
      .storeResultsTo(all);
  return all;
}

std::unique_ptr<sdbus::IProxy> tray_host::menu(const std::string& service) const {
  return sdbus::createProxy(*connection_, service,
                            item_properties(service).at("Menu").get<sdbus::ObjectPath>());
}

std::vector<tray_host::menu_entry> tray_host::menu_entries(const std::string& service) const {
  std::uint32_t revision = 0;
  layout_node root;
  // The whole tree from the root (id 0, every level), with every property of each entry.
  menu(service)
      ->callMethod("GetLayout")
      .onInterface(menu_interface)
      .withArguments(0, -1, std::vector<std::string>{})
      .storeResultsTo(revision, root);
  std::vector<menu_entry> entries;
  for (const auto& child : std::get<2>(root)) {
    const auto entry = child.get<layout_node>();
    const auto& props = std::get<1>(entry);
    // A property left out has its default: an empty label, the type "standard".
    std::string label;
    if (props.contains("label"))
      label = props.at("label").get<std::string>();
    else if (props.contains("type"))
      // Built by append: GCC 12 at -O3 warns wrongly (-Wrestrict) about "[" + a string.
      label = std::string("[").append(props.at("type").get<std::string>()).append("]");
    entries.push_back({std::get<0>(entry), std::move(label)});
  }
  return entries;
}

std::vector<std::string> tray_host::menu_labels(const std::string& service) const {
  std::vector<std::string> labels;
  for (auto& entry : menu_entries(service)) labels.push_back(std::move(entry.label));
  return labels;
}

void tray_host::click(const std::string& service, std::int32_t id) const {
  menu(service)
      ->callMethod("Event")
      .onInterface(menu_interface)
      .withArguments(id, std::string("clicked"), sdbus::Variant(std::string()), 0u);
}

bool tray_host::about_to_show(const std::string& service) const {
  bool need_update = false;
  menu(service)
      ->callMethod("AboutToShow")
      .onInterface(menu_interface)
      .withArguments(std::int32_t{0})
      .storeResultsTo(need_update);
  return need_update;
}

std::optional<std::vector<std::string>> tray_host::left_click(const std::string& service) const {
  try {
    sdbus::createProxy(*connection_, service, item_path)
        ->callMethod("Activate")
        .onInterface(item_interface)
        .withArguments(std::int32_t{0}, std::int32_t{0});
    return std::nullopt;
  } catch (const sdbus::Error&) {
    // Plasma takes any error as "this item has only a menu".
  }
  about_to_show(service);
  return menu_labels(service);
}

std::string tray_host::tooltip_title(const properties& item) {
  return std::get<2>(item.at("ToolTip").get<tooltip>());
}

menu_signals::menu_signals(const std::string& bus_address, const std::string& service,
                           const std::string& menu_path)
    : connection_(sdbus::createSessionBusConnectionWithAddress(bus_address)),
      menu_(sdbus::createProxy(*connection_, service, menu_path)) {
  menu_->uponSignal("LayoutUpdated")
      .onInterface(menu_interface)
      .call([this](std::uint32_t revision, std::int32_t parent) {
        std::lock_guard lock(mutex_);
        if (parent == 0) layout_revisions_.push_back(revision);
      });
  menu_->uponSignal("ItemsPropertiesUpdated")
      .onInterface(menu_interface)
      .call([this](const std::vector<sdbus::Struct<std::int32_t, tray_host::properties>>& updated,
                   const std::vector<sdbus::Struct<std::int32_t, std::vector<std::string>>>&) {
        std::lock_guard lock(mutex_);
        for (const auto& item : updated)
          updated_items_.push_back({std::get<0>(item), std::get<1>(item)});
      });
  menu_->finishRegistration();
  connection_->enterEventLoopAsync();
}

menu_signals::~menu_signals() { connection_->leaveEventLoop(); }

std::vector<std::uint32_t> menu_signals::layout_revisions() const {
  std::lock_guard lock(mutex_);
  return layout_revisions_;
}

std::vector<menu_signals::updated_item> menu_signals::updated_items() const {
  std::lock_guard lock(mutex_);
  return updated_items_;
}

}  // namespace tallisk::test
