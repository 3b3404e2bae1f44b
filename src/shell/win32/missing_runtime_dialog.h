#pragma once

#include <string>

#include "base/settings.h"

namespace wexen::shell::win32 {

// The title of the dialog below: how a player (and a test) tells it apart
// from the main window.
std::string missing_runtime_dialog_title(const Settings& settings);

// Tells the player that the WebView2 runtime is missing and where Microsoft
// offers it, in a dialog of the launcher's own, and returns once it has
// been closed. The address is plain text: nothing is opened or fetched.
void show_missing_runtime_dialog(const Settings& settings);

}  // namespace wexen::shell::win32
