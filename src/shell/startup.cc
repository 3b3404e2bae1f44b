#include "shell/startup.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/load_library.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/single_instance.h"
#include "shell/app.h"
#include "shell/environment_override.h"
#include "shell/main_thread.h"
#include "shell/main_window.h"
#include "shell/window_events.h"
#include "shell/window_icon.h"
#include "update/startup_update_check.h"

namespace wexen::shell {
namespace {

std::string current_folder() {
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

// GTK's own start, without the GL probe GDK makes when it opens the display:
// that probe loads the GL driver (a software renderer on many machines) only
// to choose a visual for GL drawing, which the launcher never does; the web
// view paints without GL (main_window.cc). The setting is read once, here.
bool init_gtk(int* argc, char*** argv) {
  const EnvironmentOverride no_gl("GDK_GL", "disable");
  return gtk_init_check(argc, argv);
}

// The start-up hook, once the event loop runs: the library, then the two
// background tasks. Only a data folder that cannot be made stops start-up.
gboolean startup_hook(gpointer data) {
  App& app = *static_cast<App*>(data);
  auto shared = wexen::app::load_library(app.settings.app_id);
  if (!shared) {
    std::fprintf(stderr, "Failed to setup app: %s\n", shared.error().c_str());
    std::fflush(stderr);
    _exit(1);
  }
  app.shared = std::move(*shared);
  app.events = std::make_shared<WindowEvents>(app);
  open_main_window(app);
  run_in_background([shared = app.shared, events = app.events, updater = app.updater] {
    update::startup_update_check(
        std::shared_ptr<update::PendingUpdateSlot>(shared, &shared->pending_update), events,
        updater);
  });
  return G_SOURCE_REMOVE;
}

}  // namespace

int run_launcher(App& app, int argc, char** argv) {
  app.command_line.assign(argv, argv + argc);
  if (auto program = platform::own_program_path()) app.program_path = *program;
  platform::Handover own;
  own.args.assign(argv + std::min(argc, 1), argv + argc);
  own.cwd = current_folder();

  // Options that GTK does not know stay in argv: arguments are handed over
  // to a running instance, never refused.
  if (!init_gtk(&argc, &argv)) {
    const char* display = gdk_get_display_arg_name();
    if (display == nullptr) display = std::getenv("DISPLAY");
    std::fprintf(stderr,
                 "error while running Wexen Store: Cannot open display: %s\n"
                 "Set DISPLAY or start it from a desktop session.\n",
                 display != nullptr ? display : "");
    return 1;
  }

  // 1. Single instance: a second start hands over and ends here, before any
  // other plug-in or the hook has done anything.
  App* handle = &app;
  app.instance_guard =
      platform::claim_single_instance(app.settings.app_id, own, [handle](platform::Handover) {
        // The second start's arguments and folder have no effect.
        run_on_main_thread([handle] { focus_main_window(*handle); });
      });
  if (app.instance_guard == nullptr) return 0;

  // 2. Window state, in the per-user settings folder.
  if (auto folder = platform::app_config_dir(app.settings.app_id)) {
    app.window_state = std::make_unique<WindowStateStore>(*folder / app.manifest.window_state_file);
  }
  // 3. Opener.
  app.opener = std::make_shared<platform::Opener>();
  // 4. Updater: its settings come from the manifest.
  app.updater = app.manifest.updater;

  set_default_window_icon();
  g_idle_add(startup_hook, &app);
  gtk_main();
  // The window is closed: the process ends here. Installs and update checks
  // still running on their threads are not waited for, and no destructor of
  // shared state runs under their feet.
  std::fflush(nullptr);
  _exit(0);
}

}  // namespace wexen::shell
