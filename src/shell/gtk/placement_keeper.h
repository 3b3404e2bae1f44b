#pragma once

#include <filesystem>
#include <string>

#include <gtk/gtk.h>

#include "app/window_placement_file.h"

namespace wexen::shell {

// Applies the saved placement of a window and follows its changes, which
// the placements file keeps (app/window_placement_file.h): read when made,
// written when a window has settled after a change, and when it closes.
class PlacementKeeper {
 public:
  explicit PlacementKeeper(std::filesystem::path file);

  // Applies the saved placement of `label`, if any, to a window that has not
  // been shown yet, and follows the window's changes from then on. Returns
  // whether the window is to be shown.
  bool manage(GtkWindow* window, const std::string& label);

 private:
  struct Tracked;
  static gboolean on_change(GtkWidget* widget, GdkEvent* event, gpointer data);
  static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer data);
  static gboolean on_save_timer(gpointer data);

  void capture(Tracked& tracked);
  void schedule_save();
  void save();

  std::filesystem::path file_;
  app::WindowPlacements placements_;
  guint save_timer_ = 0;
};

}  // namespace wexen::shell
