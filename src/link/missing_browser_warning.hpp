#pragma once

#include <string_view>

namespace tallisk {

// The notification shown, with the error flag set, for every outbound message dropped
// because no page was connected. Arabic: "Not connected to the browser" / "Please open
// the Vemora platform in the Chrome browser and reload the page so that the link works."
// The title starts with U+26A0 U+FE0F (warning sign, emoji presentation). UTF-8.
inline constexpr std::string_view missing_browser_title = "⚠️ غير متصل بالمتصفح";
inline constexpr std::string_view missing_browser_body =
    "الرجاء فتح منصة Vemora في متصفح كروم وتحديث الصفحة ليعمل الربط.";

}  // namespace tallisk
