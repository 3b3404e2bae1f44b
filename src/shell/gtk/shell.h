#pragma once

#include <memory>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "app/launcher.h"
#include "app/navigation_gate.h"
#include "app/page_call.h"
#include "shell/gtk/placement_keeper.h"

namespace wexen::shell {

// What the GTK shell holds for the launcher: its one window, the web view,
// and the decisions of src/app that the window's signals feed. Lives for
// the whole process; UI thread only.
struct Shell {
  app::Launcher* launcher = nullptr;
  // Made when the toolkit starts.
  std::unique_ptr<app::NavigationGate> gate;
  std::unique_ptr<app::PageCalls> calls;
  std::unique_ptr<PlacementKeeper> placements;
  // The window labelled "main" and its web view, once built.
  GtkWindow* main_window = nullptr;
  WebKitWebView* main_view = nullptr;
  // The main window's web view while the window is not built yet (one
  // reference), made ahead so that its processes start early.
  WebKitWebView* prepared_view = nullptr;
};

}  // namespace wexen::shell
