#include "shell/window_state.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

namespace wexen::shell {
namespace {

// Moving or resizing a window reports dozens of changes a second; they are
// written once things have settled for this long.
constexpr guint kSaveDelayMs = 300;

nlohmann::json to_json(const WindowPlacement& p) {
  nlohmann::json json = {{"width", p.width},         {"height", p.height},
                         {"maximized", p.maximized}, {"visible", p.visible},
                         {"decorated", p.decorated}, {"fullscreen", p.fullscreen}};
  if (p.x && p.y) {
    json["x"] = *p.x;
    json["y"] = *p.y;
  }
  return json;
}

// A damaged or foreign file only loses the saved placement.
std::optional<WindowPlacement> from_json(const nlohmann::json& json) {
  if (!json.is_object()) return std::nullopt;
  WindowPlacement p;
  auto int_member = [&](const char* key) -> std::optional<int> {
    auto it = json.find(key);
    if (it == json.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<int>();
  };
  auto bool_member = [&](const char* key, bool fallback) {
    auto it = json.find(key);
    return it != json.end() && it->is_boolean() ? it->get<bool>() : fallback;
  };
  p.width = int_member("width").value_or(0);
  p.height = int_member("height").value_or(0);
  p.x = int_member("x");
  p.y = int_member("y");
  p.maximized = bool_member("maximized", false);
  p.visible = bool_member("visible", true);
  p.decorated = bool_member("decorated", true);
  p.fullscreen = bool_member("fullscreen", false);
  return p;
}

}  // namespace

struct WindowStateStore::Tracked {
  WindowStateStore* store;
  GtkWindow* window;
  std::string label;
};

WindowStateStore::WindowStateStore(std::filesystem::path file) : file_(std::move(file)) {
  read();
}

void WindowStateStore::read() {
  std::ifstream in(file_);
  if (!in) return;
  const nlohmann::json json = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return;
  for (const auto& [label, value] : json.items()) {
    if (auto placement = from_json(value)) placements_[label] = *placement;
  }
}

// Written beside the old file and renamed over it, so that a crash in the
// middle leaves the previous placement rather than half a file.
void WindowStateStore::write() {
  nlohmann::json json = nlohmann::json::object();
  for (const auto& [label, placement] : placements_) json[label] = to_json(placement);
  std::error_code error;
  std::filesystem::create_directories(file_.parent_path(), error);
  const std::filesystem::path temporary = file_.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    if (!out) return;
    out << json.dump();
    if (!out.flush()) return;
  }
  std::filesystem::rename(temporary, file_, error);
}

bool WindowStateStore::manage(GtkWindow* window, const std::string& label) {
  auto* tracked = new Tracked{this, window, label};
  g_object_set_data_full(G_OBJECT(window), "wexen-window-state", tracked,
                         [](gpointer data) { delete static_cast<Tracked*>(data); });

  bool visible = true;
  if (auto it = placements_.find(label); it != placements_.end()) {
    const WindowPlacement& p = it->second;
    if (p.width > 0 && p.height > 0) gtk_window_set_default_size(window, p.width, p.height);
    if (p.x && p.y) gtk_window_move(window, *p.x, *p.y);
    gtk_window_set_decorated(window, p.decorated);
    if (p.maximized) gtk_window_maximize(window);
    if (p.fullscreen) gtk_window_fullscreen(window);
    visible = p.visible;
  }
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), tracked);
  g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state), tracked);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), tracked);
  return visible;
}

void WindowStateStore::capture(Tracked& tracked) {
  GtkWindow* window = tracked.window;
  WindowPlacement& p = placements_[tracked.label];
  const bool maximized = gtk_window_is_maximized(window);
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  const bool fullscreen = gdk_window != nullptr &&
                          (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  // The normal placement is kept while the window is maximised or full
  // screen, so that it comes back when the window is restored.
  if (!maximized && !fullscreen) {
    int width = 0, height = 0, x = 0, y = 0;
    gtk_window_get_size(window, &width, &height);
    gtk_window_get_position(window, &x, &y);
    p.width = width;
    p.height = height;
    p.x = x;
    p.y = y;
  }
  p.maximized = maximized;
  p.fullscreen = fullscreen;
  p.visible = gtk_widget_get_visible(GTK_WIDGET(window));
  p.decorated = gtk_window_get_decorated(window);
}

void WindowStateStore::schedule_save() {
  if (save_timer_ != 0) g_source_remove(save_timer_);
  save_timer_ = g_timeout_add(kSaveDelayMs, on_save_timer, this);
}

gboolean WindowStateStore::on_save_timer(gpointer data) {
  auto* store = static_cast<WindowStateStore*>(data);
  store->save_timer_ = 0;
  store->write();
  return G_SOURCE_REMOVE;
}

gboolean WindowStateStore::on_configure(GtkWidget*, GdkEvent*, gpointer data) {
  auto* tracked = static_cast<Tracked*>(data);
  tracked->store->capture(*tracked);
  tracked->store->schedule_save();
  return FALSE;
}

gboolean WindowStateStore::on_window_state(GtkWidget*, GdkEventWindowState*, gpointer data) {
  auto* tracked = static_cast<Tracked*>(data);
  tracked->store->capture(*tracked);
  tracked->store->schedule_save();
  return FALSE;
}

gboolean WindowStateStore::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* tracked = static_cast<Tracked*>(data);
  WindowStateStore* store = tracked->store;
  store->capture(*tracked);
  if (store->save_timer_ != 0) {
    g_source_remove(store->save_timer_);
    store->save_timer_ = 0;
  }
  store->write();
  return FALSE;
}

}  // namespace wexen::shell
