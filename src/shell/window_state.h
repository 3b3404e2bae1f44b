#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include <gtk/gtk.h>

namespace wexen::shell {

// The saved placement of one window. Sizes and positions are in logical
// pixels; width and height are those of the window when it was last neither
// maximised nor full screen, so that un-maximising returns to them.
struct WindowPlacement {
  int width = 0;
  int height = 0;
  std::optional<int> x;
  std::optional<int> y;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;
};

// Keeps every window's placement in one JSON file (by window label): read
// when a window is built, written when a window changes or closes.
class WindowStateStore {
 public:
  explicit WindowStateStore(std::filesystem::path file);

  // Applies the saved placement of `label`, if any, to a window that has not
  // been shown yet, and follows the window's changes from then on. Returns
  // whether the window is to be shown.
  bool manage(GtkWindow* window, const std::string& label);

 private:
  struct Tracked;
  static gboolean on_configure(GtkWidget* widget, GdkEvent* event, gpointer data);
  static gboolean on_window_state(GtkWidget* widget, GdkEventWindowState* event, gpointer data);
  static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer data);
  static gboolean on_save_timer(gpointer data);

  void read();
  void write();
  void capture(Tracked& tracked);
  void schedule_save();

  std::filesystem::path file_;
  std::map<std::string, WindowPlacement> placements_;
  guint save_timer_ = 0;
};

}  // namespace wexen::shell
