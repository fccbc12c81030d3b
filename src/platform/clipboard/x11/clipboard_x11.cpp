// The clipboard's text on X11 (and XWayland): the CLIPBOARD selection, read through the
// clipboard thread's own xcb connection.

#include <xcb/xcb.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/clipboard/clipboard.hpp"
#include "platform/clipboard/clipboard_readers_linux.hpp"
#include "platform/clipboard/reader/gated_reader.hpp"
#include "platform/clipboard/x11/clipboard_x11_connection.hpp"
#include "platform/clipboard/x11/clipboard_x11_transfer.hpp"
#include "text/utf8.hpp"

namespace tallisk {
namespace {

constexpr const clipboard_transfer_limits& limits = clipboard_limits;

bool offers(std::span<const xcb_atom_t> targets, xcb_atom_t target) {
  return std::find(targets.begin(), targets.end(), target) != targets.end();
}

// The targets the owner offers, or nothing when it does not say.
std::optional<std::vector<xcb_atom_t>> offered_targets(x11::x_connection& connection) {
  auto answer = x11::convert_clipboard(connection, connection.atoms().targets, limits);
  if (answer.status != x11::transfer_status::received || answer.format != 32) return std::nullopt;
  std::vector<xcb_atom_t> targets(answer.bytes.size() / sizeof(xcb_atom_t));
  std::copy_n(answer.bytes.data(), targets.size() * sizeof(xcb_atom_t),
              reinterpret_cast<char*>(targets.data()));
  return targets;
}

// The password manager's mark on the content, or nothing when it cannot be had.
std::optional<std::string> password_manager_mark(x11::x_connection& connection) {
  auto mark = x11::convert_clipboard(connection, connection.atoms().password_manager_hint, limits);
  if (mark.status != x11::transfer_status::received) return std::nullopt;
  return std::move(mark.bytes);
}

// Transfers the owner's text: UTF-8 when it offers it, else STRING, which is Latin-1. An owner
// that does not list its targets is asked for both in turn. The result is well-formed UTF-8,
// converted here once; the bytes received are kept as they are when they already are.
std::string transfer_text(x11::x_connection& connection) {
  const x11::clipboard_atoms& atoms = connection.atoms();
  const auto targets = offered_targets(connection);
  auto offered = [&](xcb_atom_t target) { return !targets || offers(*targets, target); };

  if (targets && offers(*targets, atoms.password_manager_hint) &&
      marked_secret(password_manager_mark(connection)))
    return {};
  if (offered(atoms.utf8_string)) {
    auto text = x11::convert_clipboard(connection, atoms.utf8_string, limits);
    if (text.status == x11::transfer_status::received)
      return well_formed_utf8(std::move(text.bytes));
    if (text.status == x11::transfer_status::too_large) return {};
  }
  if (offered(atoms.string)) {
    auto text = x11::convert_clipboard(connection, atoms.string, limits);
    if (text.status == x11::transfer_status::received) return utf8_from_latin1(text.bytes);
  }
  return {};
}

// The clipboard thread's reads through its own connection to the X server.
class x11_reader final : public gated_reader {
 public:
  x11_reader() : gated_reader("X display") {}

 private:
  bool connected() const override { return connection_ != nullptr; }
  void connect() override { connection_ = std::make_unique<x11::x_connection>(); }
  void disconnect() override { connection_.reset(); }

  // Copying takes the clipboard anew, even in a program that already owns it, and the
  // server reports every such change. The notices are read from what has already arrived
  // on the connection, without a request: an idle poll costs the X server nothing and the
  // thread no wait. A copy made in the moment before this look is seen at the next poll.
  // A program that changed its clipboard content without taking the clipboard again
  // would go unseen until its next copy; ICCCM owners do not do that.
  bool clipboard_may_have_changed() override {
    connection_->take_arrived_events();
    return connection_->owner_may_have_changed();
  }
  void forget_changes() override { connection_->forget_owner_changes(); }
  // Without XFixes, every read asks the owner, and only its window tells a failed owner
  // apart. With it, a notice means a new copy, even from the same window.
  bool reports_changes() const override { return connection_->watches_owner_changes(); }
  clipboard_owner_id clipboard_owner() override { return connection_->clipboard_owner(); }
  std::string transfer_text() override { return tallisk::transfer_text(*connection_); }

  void abandon_transfer() override {
    try {
      connection_->abandon_requests();
    } catch (const std::exception&) {
      // A connection that cannot even make a window is no use; the next read makes a new one.
      connection_.reset();
    }
  }

  std::unique_ptr<x11::x_connection> connection_;
};

}  // namespace

shared_clipboard_text x11::read_clipboard_text() {
  thread_local x11_reader reader;
  return reader.read();
}

}  // namespace tallisk
