#pragma once

namespace wexen::shell {

struct App;

// Runs the launcher: the four plug-ins in their order (single-instance
// guard, window state, opener, updater), then the event loop, which runs
// the start-up hook once it is ready. Returns the exit code when start-up
// stops early; once the window has been closed the process ends inside.
int run_launcher(App& app, int argc, char** argv);

}  // namespace wexen::shell
