#pragma once

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tallisk::test {

// What a clipboard owner offers and how it behaves.
struct clipboard_content {
  // Target name to the bytes given for it, with the target as the property type.
  std::map<std::string, std::string> offers;
  // Whether the owner answers a TARGETS request (listing TARGETS and every offer).
  bool lists_targets = true;
  // False makes an owner that takes requests and never answers them.
  bool answers = true;
  // Targets whose requests it takes and never answers (TARGETS among them, or not).
  std::set<std::string> silent = {};
  // Offers go by the INCR protocol in chunks of 1 MiB that never end: each chunk taken
  // brings the next at once, as a hostile or broken owner sends.
  bool endless_chunks = false;
};

// A program that owns CLIPBOARD on a display: a real X client with its own connection,
// answering requests on a thread of its own, and counting them.
class x_selection_owner {
 public:
  // Returns once the server has made it the owner.
  x_selection_owner(const std::string& display, clipboard_content content);
  ~x_selection_owner();
  x_selection_owner(const x_selection_owner&) = delete;
  x_selection_owner& operator=(const x_selection_owner&) = delete;

  // New content, and the clipboard taken again from the same window, as a program does
  // for each copy.
  void copy(clipboard_content content);

  // The selection requests received so far, answered or not.
  int requests() const { return requests_; }

  // The INCR chunks sent so far (`endless_chunks`).
  int chunks_sent() const { return chunks_sent_; }

 private:
  struct offer {
    xcb_atom_t target;
    std::string bytes;
  };
  struct disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
  };

  xcb_atom_t atom(const std::string& name);
  void take_clipboard();
  void serve();
  void answer(const xcb_selection_request_event_t& request);
  void send_next_chunk(const xcb_property_notify_event_t& notify);

  std::unique_ptr<xcb_connection_t, disconnect> connection_;
  xcb_window_t window_ = XCB_NONE;
  xcb_atom_t clipboard_ = XCB_NONE;
  xcb_atom_t targets_ = XCB_NONE;
  std::mutex mutex_;
  std::vector<offer> offers_;
  bool lists_targets_ = true;
  bool answers_ = true;
  std::set<xcb_atom_t> silent_;
  bool endless_chunks_ = false;
  xcb_atom_t incr_ = XCB_NONE;
  // The requestor's window and property an endless transfer goes to, and its type.
  xcb_window_t chunk_window_ = XCB_NONE;
  xcb_atom_t chunk_property_ = XCB_NONE;
  xcb_atom_t chunk_type_ = XCB_NONE;
  std::atomic<int> requests_{0};
  std::atomic<int> chunks_sent_{0};
  std::atomic<bool> stopping_{false};
  std::thread server_;
};

// Waits until CLIPBOARD on `display` has an owner (`owned`) or has none; false when it
// did not happen within `timeout`.
bool wait_for_clipboard_owner(const std::string& display, bool owned,
                              std::chrono::milliseconds timeout);

}  // namespace tallisk::test
