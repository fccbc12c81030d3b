// The clipboard's text in a Wayland session: the seat's selection, seen through the
// data-control protocol on the clipboard thread's own connection to the compositor.

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

#include "log/log.hpp"
#include "platform/clipboard.hpp"
#include "platform/clipboard_readers_linux.hpp"
#include "platform/clipboard_text_memory.hpp"
#include "platform/clipboard_wayland_connection.hpp"
#include "platform/clipboard_wayland_transfer.hpp"
#include "text/utf8.hpp"

namespace tallisk::wayland {
namespace {

using namespace std::chrono_literals;
using clock = std::chrono::steady_clock;

constexpr const clipboard_transfer_limits& limits = clipboard_limits;

// The MIME types of text, best first. Plain text without a charset is UTF-8 in practice.
constexpr const char* text_types[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain"};
constexpr const char* password_manager_hint = "x-kde-passwordManagerHint";

// What the clipboard thread keeps between reads.
struct reader_state {
  std::unique_ptr<data_control_connection> connection;
  // The text last read: still the clipboard's text while no selection event arrived.
  shared_clipboard_text last_text;
  // The last transfer failed; the offer is not asked again until the selection changes.
  bool offer_failed = false;
  bool problem_reported = false;
};

reader_state& state() {
  thread_local reader_state kept;
  return kept;
}

deadline answer_deadline() { return clock::now() + limits.answer_timeout; }

data_control_connection& connected(reader_state& state) {
  if (!state.connection) {
    state.connection = std::make_unique<data_control_connection>(answer_deadline());
    state.problem_reported = false;
  }
  return *state.connection;
}

pipe_content transfer(data_control_connection& connection, const selection_offer& offer,
                      const std::string& mime_type) {
  return read_pipe(connection.receive(offer, mime_type, answer_deadline()), limits);
}

// A password manager marks what it copies as "secret", asking clipboard watchers to leave
// it alone. A mark that cannot be read counts as secret.
bool marked_secret(data_control_connection& connection, const selection_offer& offer) {
  try {
    auto mark = transfer(connection, offer, password_manager_hint);
    return mark.status != transfer_status::received || mark.bytes == "secret";
  } catch (const display_unavailable&) {
    throw;
  } catch (const std::exception&) {
    return true;
  }
}

// The offer's text as well-formed UTF-8; empty when it offers no text, is marked secret or
// too large.
std::string transfer_text(data_control_connection& connection, const selection_offer& offer) {
  if (offer.offers(password_manager_hint) && marked_secret(connection, offer)) return {};
  for (const char* type : text_types) {
    if (!offer.offers(type)) continue;
    auto text = transfer(connection, offer, type);
    if (text.status == transfer_status::received) return well_formed_utf8(std::move(text.bytes));
    return {};
  }
  return {};
}

// Thrown while the offer whose transfer failed is still the selection.
class offer_failed_before : public std::runtime_error {
 public:
  offer_failed_before()
      : std::runtime_error(
            "the clipboard's owner did not hand over its content; it is asked again once "
            "the clipboard changes hands") {}
};

// The clipboard's text now: the last one again while no selection event arrived, else
// transferred anew.
shared_clipboard_text current_text(reader_state& state) {
  data_control_connection& connection = connected(state);
  connection.catch_up(answer_deadline());
  if (!connection.selection_may_have_changed()) {
    if (state.last_text) return state.last_text;
    if (state.offer_failed) throw offer_failed_before();
  }

  // Forgotten before asking, so that a change during the transfer is noticed next time.
  connection.forget_selection_changes();
  state.offer_failed = false;
  state.last_text.reset();
  const selection_offer* offer = connection.selection();
  try {
    state.last_text = share_clipboard_text(offer ? transfer_text(connection, *offer) : std::string());
  } catch (const display_unavailable&) {
    throw;
  } catch (...) {
    // One attempt per offer: an owner that never finishes (or trickles an endless transfer)
    // would otherwise cost a full timeout at every poll.
    state.offer_failed = true;
    throw;
  }
  return state.last_text;
}

}  // namespace

std::optional<std::string> watch_clipboard() {
  try {
    connected(state());
    return std::nullopt;
  } catch (const std::exception& problem) {
    state().connection.reset();
    return problem.what();
  }
}

std::string watched_protocol() {
  const auto& connection = state().connection;
  return connection ? connection->protocol_name() : std::string();
}

shared_clipboard_text read_clipboard_text() {
  reader_state& kept = state();
  try {
    return current_text(kept);
  } catch (const offer_failed_before&) {
    throw;
  } catch (const display_unavailable& problem) {
    kept.connection.reset();
    kept.last_text.reset();
    kept.offer_failed = false;
    // Said once for each time the compositor is lost; reads keep trying to connect.
    if (!kept.problem_reported) {
      log_line(std::string("no Wayland compositor: the clipboard is not watched (") +
               problem.what() + ")");
      kept.problem_reported = true;
    }
    throw std::runtime_error(std::string("no Wayland compositor: ") + problem.what());
  } catch (...) {
    kept.last_text.reset();
    throw;
  }
}

}  // namespace tallisk::wayland
