#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/launcher.h"
#include "app/toolkit.h"
#include "base/settings.h"

namespace wexen::app {

// The program's entry for every shell: answers --version and --help without
// a window, builds the application context on a thread with a large stack of
// its own, then runs the launcher. Returns the exit code when start-up stops
// early; once the main window has closed, the process ends inside.
int launcher_main(Toolkit& toolkit, int argc, char** argv);

// The options that answer without a window, and so without a display: the
// exit code once answered. Other arguments are handed to the running
// launcher as they are.
std::optional<int> answer_option(int argc, char** argv, const Settings& settings);

// The text with which answer_option answers `argv`, or nothing for a
// command line that starts the launcher. For a shell that must write it
// elsewhere than to the standard output it was given (a GUI program has
// none).
std::optional<std::string> option_answer_text(int argc, char** argv, const Settings& settings);

// Reports on the standard error stream that the main window could not be
// made, with the toolkit's `error`; the process stays up without a window.
// For a toolkit that learns of it only after build_main_window returned.
void report_window_failure(const std::string& error);

// Start-up in its order: the toolkit, the single-instance guard (a second
// start hands over and ends here, with 0), the window placements, the
// opener, the updater's settings, the window icon, then the event loop, which
// runs the start-up hook (start_when_ready) once it is ready. Returns the
// exit code when start-up stops early, else 0 once the event loop has ended.
int run_launcher(Launcher& launcher, Toolkit& toolkit, int argc, char** argv);

// The start-up hook, on the UI thread: the library (a data folder that
// cannot be made ends the process with "Failed to setup app: "), the window
// events, then the main window and the update check, neither waited for.
void start_when_ready(Launcher& launcher, Toolkit& toolkit);

// The main window: the web view first, then in the background the store
// address and its probe, and on the UI thread the window on the store or on
// the offline page.
void open_main_window(Launcher& launcher, Toolkit& toolkit);

}  // namespace wexen::app
