#pragma once

#include <string>

#include "app/task_runner.h"
#include "base/result.h"
#include "shell/gtk/shell.h"

namespace wexen::shell {

// Makes what the window's signals feed: the navigation gate and the page
// calls. Once, when GTK has started.
void make_window_parts(Shell& shell, app::TaskRunner& tasks);

// Makes the main window's web view ahead of the window and has it load the
// blank warm-up page, so that WebKit's processes start while the store probe
// runs. No window is shown. UI thread only.
void prepare_web_view(Shell& shell);

// Builds the window labelled "main" on `start_url`. UI thread only.
Status build_main_window(Shell& shell, const std::string& start_url);

// Brings the main window back for a second start: un-minimise, show, focus.
// Does nothing while there is no window yet. UI thread only.
void focus_main_window(Shell& shell);

}  // namespace wexen::shell
