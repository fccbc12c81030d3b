#include "platform/clipboard/reader/gated_reader.hpp"

#include <exception>

#include "log/log.hpp"
#include "platform/clipboard/reader/clipboard_text_memory.hpp"

namespace tallisk {
namespace {

// Thrown while the owner whose transfer failed still holds the clipboard.
class owner_failed_before : public std::runtime_error {
 public:
  owner_failed_before()
      : std::runtime_error(
            "the clipboard's owner did not hand over its content; it is asked again once "
            "the clipboard changes hands") {}
};

}  // namespace

bool marked_secret(const std::optional<std::string>& mark) { return !mark || *mark == "secret"; }

shared_clipboard_text gated_reader::read() {
  try {
    return current_text();
  } catch (const owner_failed_before&) {
    throw;
  } catch (const desktop_unavailable& problem) {
    disconnect();
    last_text_.reset();
    failed_owner_ = 0;
    // Said once for each time the desktop is lost; reads keep trying to connect, so that a
    // desktop that comes back is used again.
    if (!problem_reported_) {
      log_line("no " + desktop_ + ": the clipboard is not watched (" + problem.what() + ")");
      problem_reported_ = true;
    }
    throw std::runtime_error("no " + desktop_ + ": " + problem.what());
  } catch (...) {
    last_text_.reset();
    throw;
  }
}

shared_clipboard_text gated_reader::current_text() {
  // Trying on every read costs little (a desktop that is not there fails at once) and takes
  // up one that comes back.
  if (!connected()) {
    connect();
    if (problem_reported_) log_line("the " + desktop_ + " is back: the clipboard is watched again");
    problem_reported_ = false;
  }
  if (!clipboard_may_have_changed()) {
    if (last_text_) return last_text_;
    if (failed_owner_) throw owner_failed_before();
  }

  const clipboard_owner_id owner = clipboard_owner();
  if (!reports_changes() && owner && owner == failed_owner_) throw owner_failed_before();
  // Forgotten before asking, so that a change during the transfer is noticed next time.
  forget_changes();
  failed_owner_ = 0;
  last_text_.reset();
  try {
    last_text_ = share_clipboard_text(owner ? transfer_text() : std::string());
  } catch (const desktop_unavailable&) {
    throw;
  } catch (...) {
    // One attempt per owner: an owner that never finishes (or trickles an endless transfer)
    // would otherwise cost a full timeout at every poll.
    failed_owner_ = owner;
    abandon_transfer();
    throw;
  }
  return last_text_;
}

}  // namespace tallisk
