#include "support/peers/wayland_session.hpp"

#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <stdexcept>

#include "platform/clipboard/wayland/wayland_objects.hpp"
#include "platform/posix/unique_fd.hpp"
#include "support/helpers/eventually.hpp"

namespace tallisk::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using wayland::wl_owned;

bool running_as_root() { return ::geteuid() == 0; }

// Hands a path to nobody, who runs the session when the test runs as root.
void give_to_session_user(const fs::path& path) {
  if (!running_as_root()) return;
  const passwd* nobody = ::getpwnam("nobody");
  const group* nogroup = ::getgrnam("nogroup");
  if (!nobody || !nogroup || ::chown(path.c_str(), nobody->pw_uid, nogroup->gr_gid) != 0)
    throw std::runtime_error("cannot hand " + path.string() + " to nobody");
}

std::vector<std::string> as_session_user(std::vector<std::string> argv) {
  if (running_as_root())
    argv.insert(argv.begin(),
                {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"});
  return argv;
}

}  // namespace

wayland_session::wayland_session() : runtime_dir_(directory_.path() / "runtime") {
  // Others may pass through the test's folder to the runtime folder, which is the session
  // user's alone, as a login's is.
  fs::permissions(directory_.path(),
                  fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::create_directory(runtime_dir_);
  fs::permissions(runtime_dir_, fs::perms::owner_all);
  give_to_session_user(runtime_dir_);
  const auto config = directory_.path() / "sway.config";
  std::ofstream(config) << "xwayland disable\n";
  fs::permissions(config, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);

  child_options options;
  options.environment = {"XDG_RUNTIME_DIR=" + runtime_dir_.string(),
                         "HOME=" + runtime_dir_.string(), "WLR_BACKENDS=headless",
                         "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman"};
  options.unset = {"WAYLAND_DISPLAY", "DISPLAY", "SWAYSOCK", "I3SOCK"};
  options.stdout_file = options.stderr_file = directory_.path() / "sway.log";
  sway_ = std::make_unique<child_process>(as_session_user({"sway", "--config", config.string()}),
                                          std::move(options));

  const bool listening = eventually([&] {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(runtime_dir_, error)) {
      const auto name = entry.path().filename().string();
      if (name.starts_with("wayland-") && !name.ends_with(".lock") && entry.is_socket()) {
        socket_ = entry.path();
        return true;
      }
    }
    return false;
  });
  if (!listening)
    throw std::runtime_error("sway did not start: " + read_file(directory_.path() / "sway.log"));
}

std::unique_ptr<child_process> wayland_session::start_client(std::vector<std::string> argv,
                                                             child_options options) const {
  options.environment.push_back("XDG_RUNTIME_DIR=" + runtime_dir_.string());
  options.environment.push_back("HOME=" + runtime_dir_.string());
  options.environment.push_back("WAYLAND_DISPLAY=" + socket_.filename().string());
  options.unset.push_back("DISPLAY");
  return std::make_unique<child_process>(as_session_user(std::move(argv)), std::move(options));
}

int wayland_session::run_client(std::vector<std::string> argv, child_options options) const {
  auto client = start_client(std::move(argv), std::move(options));
  return client->wait_for_exit(10s).value_or(-1);
}

bool wait_for_empty_selection(const wayland_session& session) {
  // wl-paste fails while the clipboard holds nothing.
  return eventually([&] {
    child_options quiet;
    quiet.stdout_file = quiet.stderr_file = "/dev/null";
    return session.run_client({"wl-paste", "--list-types"}, quiet) != 0;
  });
}

// ---- wl_copy

wl_copy::wl_copy(const wayland_session& session, const std::string& bytes,
                 const std::string& mime_type) {
  fs::permissions(directory_.path(),
                  fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  const auto content = directory_.path() / "content";
  std::ofstream(content, std::ios::binary) << bytes;
  child_options options;
  options.stdin_file = content;
  options.stdout_file = options.stderr_file = directory_.path() / "wl-copy.out";
  // In the foreground it stays this object's child; its copy ends when it does.
  std::vector<std::string> argv{"wl-copy", "--foreground"};
  if (!mime_type.empty()) argv.insert(argv.end(), {"--type", mime_type});
  wl_copy_ = session.start_client(std::move(argv), std::move(options));

  const bool copied = eventually([&] {
    child_options quiet;
    quiet.stdout_file = quiet.stderr_file = "/dev/null";
    return session.run_client({"wl-paste", "--list-types"}, quiet) == 0;
  });
  if (!copied)
    throw std::runtime_error("wl-copy did not take the clipboard: " +
                             read_file(directory_.path() / "wl-copy.out"));
}

bool wl_copy::wait_until_replaced(std::chrono::milliseconds timeout) {
  return wl_copy_->wait_for_exit(timeout).has_value();
}

void answer_transfer(const source_options& options, std::string_view mime_type, unique_fd pipe,
                     std::vector<unique_fd>& held_open) {
  if (std::find(options.silent.begin(), options.silent.end(), mime_type) != options.silent.end()) {
    held_open.push_back(std::move(pipe));
    return;
  }
  for (const auto& [offered, content] : options.offers) {
    if (offered != mime_type) continue;
    std::size_t written = 0;
    while (written < content.size()) {
      const ssize_t n = ::write(pipe.get(), content.data() + written, content.size() - written);
      if (n <= 0) return;  // the reader gave up
      written += static_cast<std::size_t>(n);
    }
    return;
  }
}

// ---- data_control_source

struct data_control_source::client {
  wl_owned<wl_display> display;
  wl_owned<wl_registry> registry;
  wl_owned<wl_seat> seat;
  wl_owned<zwlr_data_control_manager_v1> manager;
  wl_owned<zwlr_data_control_device_v1> device;
  wl_owned<zwlr_data_control_source_v1> source;
  // What the compositor announces of the selection, which this client does not read.
  std::vector<wl_owned<zwlr_data_control_offer_v1>> offers;
  source_options options;
  std::vector<unique_fd> held_open;
  std::atomic<int>* requests = nullptr;

  static void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                        uint32_t) {
    auto& self = *static_cast<client*>(data);
    const std::string_view announced(interface);
    if (announced == zwlr_data_control_manager_v1_interface.name)
      self.manager.reset(static_cast<zwlr_data_control_manager_v1*>(
          wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1)));
    else if (announced == wl_seat_interface.name && !self.seat)
      self.seat.reset(
          static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1)));
  }

  static void on_send(void* data, zwlr_data_control_source_v1*, const char* mime_type, int fd) {
    auto& self = *static_cast<client*>(data);
    ++*self.requests;
    answer_transfer(self.options, mime_type, unique_fd(fd), self.held_open);
  }
};

data_control_source::data_control_source(const wayland_session& session, source_options options)
    : client_(std::make_unique<client>()) {
  // A reader that gives up closes its pipe; writing on must not end the test.
  ::signal(SIGPIPE, SIG_IGN);
  client& c = *client_;
  c.options = std::move(options);
  c.requests = &requests_;
  c.display.reset(wl_display_connect(session.socket().c_str()));
  if (!c.display) throw std::runtime_error("cannot connect to sway");
  c.registry.reset(wl_display_get_registry(c.display.get()));
  static constexpr wl_registry_listener registry_listener{
      .global = client::on_global, .global_remove = [](void*, wl_registry*, uint32_t) {}};
  wl_registry_add_listener(c.registry.get(), &registry_listener, &c);
  wl_display_roundtrip(c.display.get());
  if (!c.manager || !c.seat) throw std::runtime_error("sway offers no data-control");

  c.device.reset(zwlr_data_control_manager_v1_get_data_device(c.manager.get(), c.seat.get()));
  static constexpr zwlr_data_control_device_v1_listener device_listener{
      .data_offer =
          [](void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
            static_cast<client*>(data)->offers.emplace_back(offer);
          },
      .selection = [](void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1*) {},
      .finished = [](void*, zwlr_data_control_device_v1*) {},
      .primary_selection = [](void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1*) {},
  };
  zwlr_data_control_device_v1_add_listener(c.device.get(), &device_listener, &c);

  c.source.reset(zwlr_data_control_manager_v1_create_data_source(c.manager.get()));
  static constexpr zwlr_data_control_source_v1_listener source_listener{
      .send = client::on_send, .cancelled = [](void*, zwlr_data_control_source_v1*) {}};
  zwlr_data_control_source_v1_add_listener(c.source.get(), &source_listener, &c);
  for (const auto& offer : c.options.offers)
    zwlr_data_control_source_v1_offer(c.source.get(), offer.first.c_str());
  zwlr_data_control_device_v1_set_selection(c.device.get(), c.source.get());
  // The compositor has made the source the selection when it answers.
  if (wl_display_roundtrip(c.display.get()) < 0)
    throw std::runtime_error("sway refused the selection");

  thread_ = std::thread([this] {
    wl_display* display = client_->display.get();
    while (!stopping_) {
      while (wl_display_prepare_read(display) != 0) wl_display_dispatch_pending(display);
      wl_display_flush(display);
      pollfd entry{wl_display_get_fd(display), POLLIN, 0};
      if (::poll(&entry, 1, 50) > 0) {
        if (wl_display_read_events(display) < 0) return;
      } else {
        wl_display_cancel_read(display);
      }
      if (wl_display_dispatch_pending(display) < 0) return;
    }
  });
}

data_control_source::~data_control_source() {
  stopping_ = true;
  thread_.join();
  // The client's objects go before its display, in the order of their members, reversed.
  client_->held_open.clear();
  client_->offers.clear();
  client_->source.reset();
  client_->device.reset();
  client_->manager.reset();
  client_->seat.reset();
  client_->registry.reset();
}

}  // namespace tallisk::test
