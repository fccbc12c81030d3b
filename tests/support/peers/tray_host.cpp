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

std::string tray_host::tooltip_title(const properties& item) {
  return std::get<2>(item.at("ToolTip").get<tooltip>());
}

}  // namespace tallisk::test
