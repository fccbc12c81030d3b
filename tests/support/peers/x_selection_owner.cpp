#include "support/peers/x_selection_owner.hpp"

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace tallisk::test {
namespace {

template <typename T>
std::unique_ptr<T, decltype(&std::free)> owned(T* pointer) {
  return {pointer, &std::free};
}

xcb_connection_t* connect_to(const std::string& display) {
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  if (int error = xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    throw std::runtime_error("cannot connect to display " + display + " (xcb error " +
                             std::to_string(error) + ", errno " + std::strerror(errno) + ")");
  }
  return connection;
}

xcb_window_t clipboard_owner_on(xcb_connection_t* connection, xcb_atom_t clipboard) {
  auto reply = owned(xcb_get_selection_owner_reply(
      connection, xcb_get_selection_owner(connection, clipboard), nullptr));
  if (!reply) throw std::runtime_error("GetSelectionOwner failed");
  return reply->owner;
}

xcb_atom_t intern(xcb_connection_t* connection, const std::string& name) {
  auto reply = owned(xcb_intern_atom_reply(
      connection,
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()),
      nullptr));
  if (!reply) throw std::runtime_error("InternAtom failed for " + name);
  return reply->atom;
}

}  // namespace

x_selection_owner::x_selection_owner(const std::string& display, clipboard_content content)
    : connection_(connect_to(display)) {
  xcb_connection_t* c = connection_.get();
  // Offers go out in pieces of 1 MiB, more than a request may carry without BIG-REQUESTS.
  xcb_get_maximum_request_length(c);
  clipboard_ = atom("CLIPBOARD");
  targets_ = atom("TARGETS");
  incr_ = atom("INCR");
  window_ = xcb_generate_id(c);
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  xcb_create_window(c, 0, window_, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  copy(std::move(content));
  server_ = std::thread([this] { serve(); });
}

x_selection_owner::~x_selection_owner() {
  stopping_ = true;
  server_.join();
}

void x_selection_owner::copy(clipboard_content content) {
  std::vector<offer> offers;
  for (auto& [target, bytes] : content.offers) offers.push_back({atom(target), bytes});
  std::set<xcb_atom_t> silent;
  for (const auto& target : content.silent) silent.insert(atom(target));
  {
    std::lock_guard lock(mutex_);
    offers_ = std::move(offers);
    lists_targets_ = content.lists_targets;
    answers_ = content.answers;
    silent_ = std::move(silent);
    endless_chunks_ = content.endless_chunks;
  }
  take_clipboard();
}

xcb_atom_t x_selection_owner::atom(const std::string& name) {
  return intern(connection_.get(), name);
}

void x_selection_owner::take_clipboard() {
  xcb_set_selection_owner(connection_.get(), window_, clipboard_, XCB_CURRENT_TIME);
  if (clipboard_owner_on(connection_.get(), clipboard_) != window_)
    throw std::runtime_error("the test owner could not take the clipboard");
}

void x_selection_owner::serve() {
  xcb_connection_t* c = connection_.get();
  while (!stopping_ && !xcb_connection_has_error(c)) {
    pollfd readable{xcb_get_file_descriptor(c), POLLIN, 0};
    ::poll(&readable, 1, 20);
    while (auto event = owned(xcb_poll_for_event(c))) {
      if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST)
        answer(*reinterpret_cast<const xcb_selection_request_event_t*>(event.get()));
      else if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
        send_next_chunk(*reinterpret_cast<const xcb_property_notify_event_t*>(event.get()));
    }
  }
}

void x_selection_owner::answer(const xcb_selection_request_event_t& request) {
  ++requests_;
  std::lock_guard lock(mutex_);
  if (!answers_ || silent_.contains(request.target)) return;
  xcb_connection_t* c = connection_.get();
  // Requestors from before ICCCM 2 name no property; the target then serves as one.
  const xcb_atom_t property = request.property ? request.property : request.target;
  bool given = false;
  if (request.target == targets_ && lists_targets_) {
    std::vector<xcb_atom_t> targets{targets_};
    for (const auto& o : offers_) targets.push_back(o.target);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(targets.size()), targets.data());
    given = true;
  }
  for (const auto& o : offers_) {
    if (o.target != request.target) continue;
    if (endless_chunks_) {
      // INCR: the requestor's deletion of the property asks for each next chunk.
      // A size below the reader's limit, as an owner that does not know its end may say.
      const std::uint32_t announced = 1u << 20;
      const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
      xcb_change_window_attributes(c, request.requestor, XCB_CW_EVENT_MASK, &mask);
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, incr_, 32, 1,
                          &announced);
      chunk_window_ = request.requestor;
      chunk_property_ = property;
      chunk_type_ = o.target;
      given = true;
      break;
    }
    // In pieces appended to one another: a property may be of any size, but no one request
    // larger than the server takes (16 MiB, with BIG-REQUESTS).
    constexpr std::size_t piece = std::size_t{1} << 20;
    std::size_t sent = 0;
    do {
      const std::size_t size = std::min(piece, o.bytes.size() - sent);
      xcb_change_property(c, sent == 0 ? XCB_PROP_MODE_REPLACE : XCB_PROP_MODE_APPEND,
                          request.requestor, property, o.target, 8,
                          static_cast<std::uint32_t>(size), o.bytes.data() + sent);
      sent += size;
    } while (sent < o.bytes.size());
    given = true;
  }
  xcb_selection_notify_event_t notify{};
  notify.response_type = XCB_SELECTION_NOTIFY;
  notify.time = request.time;
  notify.requestor = request.requestor;
  notify.selection = request.selection;
  notify.target = request.target;
  notify.property = given ? property : XCB_NONE;
  // SendEvent always carries 32 bytes.
  char event[32] = {};
  std::memcpy(event, &notify, sizeof notify);
  xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, event);
  xcb_flush(c);
}

void x_selection_owner::send_next_chunk(const xcb_property_notify_event_t& notify) {
  std::lock_guard lock(mutex_);
  if (notify.window != chunk_window_ || notify.atom != chunk_property_ ||
      notify.state != XCB_PROPERTY_DELETE)
    return;
  static const std::string chunk(std::size_t{1} << 20, 'x');
  xcb_change_property(connection_.get(), XCB_PROP_MODE_REPLACE, chunk_window_, chunk_property_,
                      chunk_type_, 8, static_cast<std::uint32_t>(chunk.size()), chunk.data());
  xcb_flush(connection_.get());
  ++chunks_sent_;
}

bool wait_for_clipboard_owner(const std::string& display, bool owned_now,
                              std::chrono::milliseconds timeout) {
  std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection(connect_to(display),
                                                                            xcb_disconnect);
  const xcb_atom_t clipboard = intern(connection.get(), "CLIPBOARD");
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if ((clipboard_owner_on(connection.get(), clipboard) != XCB_NONE) == owned_now) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace tallisk::test
