#include "shell/gtk/gtk_toolkit.h"

#include <cstdlib>
#include <string>

#include "shell/gtk/environment_override.h"
#include "shell/gtk/main_thread.h"
#include "shell/gtk/main_window.h"
#include "shell/gtk/window_events.h"
#include "shell/gtk/window_icon.h"

namespace wexen::shell {

void GtkToolkit::run_on_ui_thread(std::function<void()> work) {
  shell::run_on_main_thread(std::move(work));
}

void GtkToolkit::run_in_background(std::function<void()> work) {
  shell::run_in_background(std::move(work));
}

Status GtkToolkit::start(app::Launcher& launcher, int& argc, char**& argv) {
  shell_.launcher = &launcher;
  bool started = false;
  {
    // GTK's own start, without the GL probe GDK makes when it opens the
    // display: that probe loads the GL driver (a software renderer on many
    // machines) only to choose a visual for GL drawing, which the launcher
    // never does; the web view paints without GL (main_window.cc). The
    // setting is read once, here.
    const EnvironmentOverride no_gl("GDK_GL", "disable");
    started = gtk_init_check(&argc, &argv);
  }
  if (!started) {
    const char* display = gdk_get_display_arg_name();
    if (display == nullptr) display = std::getenv("DISPLAY");
    return fail("Cannot open display: " + std::string(display != nullptr ? display : "") +
                "\nSet DISPLAY or start it from a desktop session.");
  }
  make_window_parts(shell_, *this);
  return {};
}

void GtkToolkit::set_window_icon() {
  set_default_window_icon();
}

void GtkToolkit::run_event_loop(std::function<void()> when_ready) {
  // Runs once the loop is idle, that is, once it is ready.
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(when_ready)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  gtk_main();
}

std::shared_ptr<EventSink> GtkToolkit::window_events() {
  return std::make_shared<WindowEvents>(shell_);
}

void GtkToolkit::prepare_main_window() {
  prepare_web_view(shell_);
}

Status GtkToolkit::build_main_window(const std::string& start_url) {
  return shell::build_main_window(shell_, start_url);
}

void GtkToolkit::focus_main_window() {
  shell::focus_main_window(shell_);
}

}  // namespace wexen::shell
