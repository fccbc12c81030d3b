// The clipboard's text in a Wayland session: the seat's selection, seen through the
// data-control protocol on the clipboard thread's own connection to the compositor.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/clipboard/clipboard.hpp"
#include "platform/clipboard/clipboard_readers_linux.hpp"
#include "platform/clipboard/reader/gated_reader.hpp"
#include "platform/clipboard/wayland/clipboard_wayland_connection.hpp"
#include "platform/clipboard/wayland/clipboard_wayland_transfer.hpp"
#include "text/utf8.hpp"

namespace tallisk::wayland {
namespace {

using clock = std::chrono::steady_clock;

constexpr const clipboard_transfer_limits& limits = clipboard_limits;

// The MIME types of text, best first. Plain text without a charset is UTF-8 in practice.
constexpr const char* text_types[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain"};

deadline answer_deadline() { return clock::now() + limits.answer_timeout; }

pipe_content transfer(data_control_connection& connection, const selection_offer& offer,
                      const std::string& mime_type) {
  return read_pipe(connection.receive(offer, mime_type, answer_deadline()), limits);
}

// The password manager's mark on the offer, or nothing when it cannot be had.
std::optional<std::string> password_manager_mark(data_control_connection& connection,
                                                 const selection_offer& offer) {
  auto mark = transfer(connection, offer, std::string(password_manager_hint));
  if (mark.status != transfer_status::received) return std::nullopt;
  return std::move(mark.bytes);
}

// The offer's text as well-formed UTF-8; empty when it offers no text, is marked secret or
// too large.
std::string transfer_text(data_control_connection& connection, const selection_offer& offer) {
  if (offer.offers(password_manager_hint) &&
      marked_secret(password_manager_mark(connection, offer)))
    return {};
  for (const char* type : text_types) {
    if (!offer.offers(type)) continue;
    auto text = transfer(connection, offer, type);
    if (text.status == transfer_status::received) return well_formed_utf8(std::move(text.bytes));
    return {};
  }
  return {};
}

// The clipboard thread's reads through its own connection to the compositor, which reports
// every change of the selection.
class wayland_reader final : public gated_reader {
 public:
  wayland_reader() : gated_reader("Wayland compositor") {}

  // Connects, or says why it cannot.
  std::optional<std::string> watch() {
    try {
      connect();
      return std::nullopt;
    } catch (const std::exception& problem) {
      disconnect();
      return problem.what();
    }
  }

  std::string protocol() const { return connection_ ? connection_->protocol_name() : ""; }

 private:
  bool connected() const override { return connection_ != nullptr; }
  void connect() override {
    connection_ = std::make_unique<data_control_connection>(answer_deadline());
  }
  void disconnect() override { connection_.reset(); }
  bool clipboard_may_have_changed() override {
    connection_->catch_up(answer_deadline());
    return connection_->selection_may_have_changed();
  }
  void forget_changes() override { connection_->forget_selection_changes(); }
  bool reports_changes() const override { return true; }
  clipboard_owner_id clipboard_owner() override {
    const selection_offer* offer = connection_->selection();
    return offer ? wl_proxy_get_id(offer->get()) : 0;
  }
  std::string transfer_text() override {
    return wayland::transfer_text(*connection_, *connection_->selection());
  }

  std::unique_ptr<data_control_connection> connection_;
};

wayland_reader& reader() {
  thread_local wayland_reader kept;
  return kept;
}

}  // namespace

std::optional<std::string> watch_clipboard() { return reader().watch(); }

std::string watched_protocol() { return reader().protocol(); }

shared_clipboard_text read_clipboard_text() { return reader().read(); }

}  // namespace tallisk::wayland
