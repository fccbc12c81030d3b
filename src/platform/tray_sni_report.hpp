#pragma once

#include <iostream>
#include <string_view>

namespace tallisk {

// The tray has no window to show its troubles in: they go to standard error, one line each.
inline void report_tray_problem(std::string_view text) {
  std::cerr << "Tallisk: " << text << std::endl;
}

}  // namespace tallisk
