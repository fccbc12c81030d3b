#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <memory>
#include <string>
#include <vector>

#include "icon/ico_image.hpp"

namespace tallisk {

// What the tray host shows: a picture of the icon at one or more sizes, or else the name of
// an icon of the desktop's theme.
struct item_look {
  std::string tooltip;
  std::vector<argb_image> pictures;
  std::string themed_icon_name;
};

// The icon as an org.kde.StatusNotifierItem object. Its menu is a dbusmenu object; the item
// says it is only a menu and cannot be activated, so hosts open that menu on a left click.
class status_notifier_item {
 public:
  static constexpr const char* object_path = "/StatusNotifierItem";

  status_notifier_item(sdbus::IConnection& bus, item_look look, std::string menu_path);

 private:
  item_look look_;
  std::unique_ptr<sdbus::IObject> object_;
};

}  // namespace tallisk
