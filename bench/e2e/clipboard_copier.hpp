#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>

#include "support/helpers/child_process.hpp"
#include "support/helpers/temp_dir.hpp"

namespace tallisk::bench {

using wall_time = std::chrono::system_clock::time_point;

// Copies texts the way a user's application does: xclip takes the CLIPBOARD selection and
// serves it. The moment of the copy is when the X server reports the new owner (XFixes),
// which is also what the program under test can first see; xclip's own start-up is not
// counted.
class clipboard_copier {
 public:
  explicit clipboard_copier(const std::string& display);
  ~clipboard_copier();
  clipboard_copier(const clipboard_copier&) = delete;
  clipboard_copier& operator=(const clipboard_copier&) = delete;

  // Puts `text` on the clipboard; returns the time the X server made xclip its owner.
  // Throws when it has not within a few seconds.
  wall_time copy(const std::string& text);

 private:
  wall_time wait_for_owner_change(std::chrono::milliseconds timeout);

  std::string display_;
  tallisk::test::temp_dir dir_;
  std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection_;
  std::uint8_t xfixes_first_event_ = 0;
  // Each xclip serves until the next one takes the clipboard; the last few are kept so
  // they are reaped rather than left behind.
  std::deque<std::unique_ptr<tallisk::test::child_process>> owners_;
  unsigned copies_ = 0;
};

}  // namespace tallisk::bench
