// Which clipboard read_clipboard_text reads on Linux: a private X server and a headless Sway
// run side by side, each holding a different text, and the session's variables decide.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "platform/clipboard/clipboard.hpp"
#include "support/peers/virtual_display.hpp"
#include "support/peers/wayland_session.hpp"
#include "support/peers/xclip_copy.hpp"

namespace tallisk {
namespace {

// The first read of a thread of its own: each thread chooses its reader at its first read.
std::string first_read_on_new_thread() {
  std::string text;
  std::thread([&] { text = *read_clipboard_text(); }).join();
  return text;
}

TEST(clipboard_reader_choice_test, wayland_sessions_with_data_control_are_read_through_it) {
  test::virtual_display display;
  test::wayland_session session;
  test::xclip_copy x_copy(display.name(), "X1-COPY");
  test::wl_copy wayland_copy(session, "WL-COPY");

  struct session_case {
    const char* what;
    std::optional<std::string> wayland_display;
    std::string read;
  };
  const session_case cases[] = {
      {"an X11 session", std::nullopt, "X1-COPY"},
      {"a Wayland session whose compositor offers data-control", session.socket().string(),
       "WL-COPY"},
      {"a Wayland session whose compositor cannot be reached",
       (session.socket().parent_path() / "wayland-none").string(), "X1-COPY"},
      {"WAYLAND_DISPLAY set but empty", "", "X1-COPY"},
  };
  ::setenv("DISPLAY", display.name().c_str(), 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.wayland_display)
      ::setenv("WAYLAND_DISPLAY", c.wayland_display->c_str(), 1);
    else
      ::unsetenv("WAYLAND_DISPLAY");
    EXPECT_EQ(first_read_on_new_thread(), c.read);
  }
}

}  // namespace
}  // namespace tallisk
