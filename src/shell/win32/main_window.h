#pragma once

// windows.h before every other Windows header.
#include <windows.h>

#include <functional>
#include <string>

#include "base/result.h"

namespace wexen::shell::win32 {

// The icon resource that wexen-store.rc carries, for the window and the
// Start menu alike.
inline constexpr int kProductIconResource = 1;

// What the main window tells its owner, on the UI thread. Each may be empty.
struct MainWindowHooks {
  // Its client area changed size.
  std::function<void()> resized;
  // It moved, or changed size or state: its placement changed.
  std::function<void()> moved;
  // It got the keyboard focus.
  std::function<void()> focused;
  // It is about to close: the last moment to read its placement.
  std::function<void()> closing;
  // A timer set on it with SetTimer ran out.
  std::function<void(UINT_PTR timer)> timer;
};

// Makes the window labelled "main", not yet shown: title `title`, an inner
// size of 1280 x 800 logical pixels and a minimum of 1024 x 640 at the DPI
// of the monitor it lands on (and again whenever it moves to another), the
// offline page's background 0B0A10 so that nothing flashes white before a
// page paints, and the product icon. Closing it ends the message loop.
// `hooks` outlives the window. The failure is the system's text.
Result<HWND> create_main_window(HINSTANCE instance, const std::string& title,
                                MainWindowHooks* hooks);

// The outer size of the main window whose client area is `width` x
// `height` logical pixels at `dpi`.
SIZE main_window_outer_size(int width, int height, UINT dpi);

// Runs the UI thread's message loop until the main window has been closed;
// returns the exit code.
int run_message_loop();

}  // namespace wexen::shell::win32
