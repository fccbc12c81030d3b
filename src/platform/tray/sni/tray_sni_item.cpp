#include "platform/tray/sni/tray_sni_item.hpp"

namespace tallisk {
namespace {

constexpr const char* item_interface = "org.kde.StatusNotifierItem";

using pixmap = sdbus::Struct<std::int32_t, std::int32_t, std::vector<std::uint8_t>>;
using tooltip = sdbus::Struct<std::string, std::vector<pixmap>, std::string, std::string>;

// StatusNotifierItem pixmaps are ARGB32 in network byte order.
std::vector<pixmap> pixmaps_of(const std::vector<argb_image>& pictures) {
  std::vector<pixmap> result;
  for (const auto& picture : pictures) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(picture.pixels.size() * 4);
    for (std::uint32_t argb : picture.pixels)
      for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<std::uint8_t>(argb >> shift));
    result.emplace_back(picture.width, picture.height, std::move(bytes));
  }
  return result;
}

}  // namespace

status_notifier_item::status_notifier_item(sdbus::IConnection& bus, item_look look,
                                           std::string menu_path)
    : look_(std::move(look)), object_(sdbus::createObject(bus, object_path)) {
  auto text = [this](const char* name, std::string value) {
    object_->registerProperty(name).onInterface(item_interface).withGetter([value] {
      return value;
    });
  };
  text("Id", "tallisk");
  text("Category", "ApplicationStatus");
  text("Status", "Active");
  text("Title", look_.tooltip);
  text("IconName", look_.themed_icon_name);
  text("IconThemePath", "");
  text("OverlayIconName", "");
  text("AttentionIconName", "");
  text("AttentionMovieName", "");

  auto pictures = [this](const char* name, std::vector<pixmap> value) {
    object_->registerProperty(name).onInterface(item_interface).withGetter([value] {
      return value;
    });
  };
  pictures("IconPixmap", pixmaps_of(look_.pictures));
  pictures("OverlayIconPixmap", {});
  pictures("AttentionIconPixmap", {});

  object_->registerProperty("ToolTip").onInterface(item_interface).withGetter([this] {
    return tooltip{"", {}, look_.tooltip, ""};
  });
  object_->registerProperty("WindowId").onInterface(item_interface).withGetter([] {
    return std::int32_t{0};
  });
  object_->registerProperty("ItemIsMenu").onInterface(item_interface).withGetter([] {
    return true;
  });
  object_->registerProperty("Menu")
      .onInterface(item_interface)
      .withGetter([path = sdbus::ObjectPath(std::move(menu_path))] { return path; });

  // No Activate: a left click must open the menu, and hosts that call Activate first open
  // the menu only when the call fails. UnknownMethod (the bus's own answer for a method an
  // object lacks) is the failure they all know; the GNOME extension also stops waiting for a
  // double click once it has seen it.
  // The other clicks and scrolls are taken and do nothing: everything is in the menu.
  for (const char* name : {"SecondaryActivate", "ContextMenu"})
    object_->registerMethod(name)
        .onInterface(item_interface)
        .withInputParamNames("x", "y")
        .implementedAs([](std::int32_t, std::int32_t) {});
  object_->registerMethod("Scroll")
      .onInterface(item_interface)
      .withInputParamNames("delta", "orientation")
      .implementedAs([](std::int32_t, const std::string&) {});

  for (const char* name :
       {"NewTitle", "NewIcon", "NewAttentionIcon", "NewOverlayIcon", "NewToolTip"})
    object_->registerSignal(name).onInterface(item_interface);
  object_->registerSignal("NewStatus")
      .onInterface(item_interface)
      .withParameters<std::string>("status");

  object_->finishRegistration();
}

}  // namespace tallisk
