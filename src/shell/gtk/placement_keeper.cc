#include "shell/gtk/placement_keeper.h"

namespace wexen::shell {

struct PlacementKeeper::Tracked {
  PlacementKeeper* keeper;
  GtkWindow* window;
  std::string label;
};

PlacementKeeper::PlacementKeeper(std::filesystem::path file)
    : file_(std::move(file)), placements_(app::read_window_placements(file_)) {}

bool PlacementKeeper::manage(GtkWindow* window, const std::string& label) {
  auto* tracked = new Tracked{this, window, label};
  g_object_set_data_full(G_OBJECT(window), "wexen-window-placement", tracked,
                         [](gpointer data) { delete static_cast<Tracked*>(data); });

  bool visible = true;
  if (auto it = placements_.find(label); it != placements_.end()) {
    const app::WindowPlacement& p = it->second;
    if (app::has_size(p)) gtk_window_set_default_size(window, p.width, p.height);
    if (p.x && p.y) gtk_window_move(window, *p.x, *p.y);
    gtk_window_set_decorated(window, p.decorated);
    if (p.maximized) gtk_window_maximize(window);
    if (p.fullscreen) gtk_window_fullscreen(window);
    visible = p.visible;
  }
  g_signal_connect(window, "configure-event", G_CALLBACK(on_change), tracked);
  g_signal_connect(window, "window-state-event", G_CALLBACK(on_change), tracked);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), tracked);
  return visible;
}

void PlacementKeeper::capture(Tracked& tracked) {
  GtkWindow* window = tracked.window;
  app::WindowObservation seen;
  gtk_window_get_size(window, &seen.width, &seen.height);
  gtk_window_get_position(window, &seen.x, &seen.y);
  seen.maximized = gtk_window_is_maximized(window);
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  seen.fullscreen = gdk_window != nullptr &&
                    (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  seen.visible = gtk_widget_get_visible(GTK_WIDGET(window));
  seen.decorated = gtk_window_get_decorated(window);
  app::WindowPlacement& placement = placements_[tracked.label];
  placement = app::follow_window(placement, seen);
}

void PlacementKeeper::save() {
  // A placement that cannot be saved is only lost; the window goes on.
  (void)app::write_window_placements(file_, placements_);
}

void PlacementKeeper::schedule_save() {
  if (save_timer_ != 0) g_source_remove(save_timer_);
  save_timer_ = g_timeout_add(app::kPlacementSaveDelayMs, on_save_timer, this);
}

gboolean PlacementKeeper::on_save_timer(gpointer data) {
  auto* keeper = static_cast<PlacementKeeper*>(data);
  keeper->save_timer_ = 0;
  keeper->save();
  return G_SOURCE_REMOVE;
}

gboolean PlacementKeeper::on_change(GtkWidget*, GdkEvent*, gpointer data) {
  auto* tracked = static_cast<Tracked*>(data);
  tracked->keeper->capture(*tracked);
  tracked->keeper->schedule_save();
  return FALSE;
}

gboolean PlacementKeeper::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* tracked = static_cast<Tracked*>(data);
  PlacementKeeper* keeper = tracked->keeper;
  keeper->capture(*tracked);
  if (keeper->save_timer_ != 0) {
    g_source_remove(keeper->save_timer_);
    keeper->save_timer_ = 0;
  }
  keeper->save();
  return FALSE;
}

}  // namespace wexen::shell
