#pragma once

#include <string>

#include "base/result.h"

namespace wexen::shell {

struct App;

// Start-up's window: makes the web view (prepare_web_view), then in the
// background works out the store address and probes it, and has the UI
// thread build the main window on the store or on the offline page.
void open_main_window(App& app);

// Makes the main window's web view ahead of the window and has it load a
// blank page, so that WebKit's processes start while the store probe runs.
// No window is shown. UI thread only.
void prepare_web_view(App& app);

// Builds the window labelled "main" on `start_url`. UI thread only.
Status build_main_window(App& app, const std::string& start_url);

// Brings the main window back for a second start: un-minimise, show, focus.
// Does nothing while there is no window yet. UI thread only.
void focus_main_window(App& app);

}  // namespace wexen::shell
