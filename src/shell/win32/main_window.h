#pragma once

// windows.h before every other Windows header.
#include <windows.h>

#include "base/result.h"
#include "base/settings.h"

namespace wexen::shell::win32 {

// The icon resource that wexen-store.rc carries, for the window and the
// Start menu alike.
inline constexpr int kProductIconResource = 1;

// Makes the window labelled "main", not yet shown: title "Wexen Store", an
// inner size of 1280 x 800 logical pixels and a minimum of 1024 x 640 at the
// DPI of the monitor it lands on (and again whenever it moves to another),
// the offline page's background 0B0A10 so that nothing flashes white before
// a page paints, and the product icon. Closing it ends the message loop.
// The failure is the system's text.
Result<HWND> create_main_window(HINSTANCE instance, const Settings& settings);

// Runs the UI thread's message loop until the main window has been closed;
// returns the exit code.
int run_message_loop();

}  // namespace wexen::shell::win32
