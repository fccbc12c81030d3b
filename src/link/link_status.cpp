#include "link/link_status.hpp"

#include <utility>

#include "link/link_port.hpp"
#include "text/translation.hpp"

namespace tallisk {

void link_status::set_connected_pages(std::size_t count) {
  {
    const std::lock_guard lock(mutex_);
    if (state_.connected_pages == count) return;
    state_.connected_pages = count;
  }
  changed();
}

void link_status::set_port_in_use() {
  {
    const std::lock_guard lock(mutex_);
    if (state_.port_in_use) return;
    state_.port_in_use = true;
  }
  changed();
}

link_status::state link_status::now() const {
  const std::lock_guard lock(mutex_);
  return state_;
}

void link_status::on_change(std::function<void()> changed) {
  const std::lock_guard lock(mutex_);
  on_change_ = std::move(changed);
}

void link_status::changed() {
  std::function<void()> watcher;
  {
    const std::lock_guard lock(mutex_);
    watcher = on_change_;
  }
  if (watcher) watcher();
}

std::string status_line(const link_status::state& state) {
  if (state.port_in_use)
    return fill(tr("Not serving pages: port {port} is in use"), {{"port", TALLISK_LINK_PORT}});
  if (state.connected_pages == 0) return tr("No page connected");
  return fill(tr_n("{count} page connected", "{count} pages connected", state.connected_pages),
              {{"count", std::to_string(state.connected_pages)}});
}

}  // namespace tallisk
