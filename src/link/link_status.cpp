#include "link/link_status.hpp"

#include <utility>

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

void link_status::set_not_listening(listen_failure failure) {
  {
    const std::lock_guard lock(mutex_);
    if (state_.not_listening == failure) return;
    state_.not_listening = failure;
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
  if (state.not_listening != listen_failure::none) return not_listening_line(state.not_listening);
  if (state.connected_pages == 0) return tr("No page connected");
  return fill(tr_n("{count} page connected", "{count} pages connected", state.connected_pages),
              {{"count", std::to_string(state.connected_pages)}});
}

}  // namespace tallisk
