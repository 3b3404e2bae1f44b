#include "shell/main_window.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/store_probe.h"
#include "shell/app.h"
#include "shell/bridge.h"
#include "shell/environment_override.h"
#include "shell/main_thread.h"
#include "shell/navigation.h"
#include "shell/own_pages.h"

namespace wexen::shell {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr int kMinWidth = 1024;
constexpr int kMinHeight = 640;
// 0B0A10, the offline page's background: no white flash before a page paints.
constexpr GdkRGBA kBackground = {11 / 255.0, 10 / 255.0, 16 / 255.0, 1.0};

// The blank page that the view loads before the window exists: it starts
// the web process while the store probe runs.
constexpr const char* kWarmUpPage = "about:blank";

struct WindowGuard {
  App* app;
  bool allow_local;
  // The warm-up page loads once, before the start address; nothing else
  // loads before the window is built.
  bool warm_up_pending = false;
  bool built = false;
  // The start address chosen at start-up is loaded as it is; every later
  // navigation, its redirects included, passes the guard.
  bool start_pending = true;
};

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  auto* guard = static_cast<WindowGuard*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      const bool redirect = webkit_navigation_action_is_redirect(action);
      if (guard->warm_up_pending && !redirect && uri != nullptr &&
          std::string_view(uri) == kWarmUpPage) {
        guard->warm_up_pending = false;
        webkit_policy_decision_use(decision);
        return TRUE;
      }
      if (!guard->built) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      if (guard->start_pending) {
        guard->start_pending = false;
        // Decisions come in the order of the loads: once the start address
        // is decided, the warm-up page can no longer come.
        guard->warm_up_pending = false;
        if (!redirect) {
          webkit_policy_decision_use(decision);
          return TRUE;
        }
      }
      if (guard_navigation(*guard->app, uri != nullptr ? uri : "", guard->allow_local,
                           webkit_navigation_action_is_user_gesture(action))) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      // Pages open no second window; web and mail links that ask for one
      // are caught by the page script and refused.
      webkit_policy_decision_ignore(decision);
      return TRUE;
    default:
      return FALSE;
  }
}

void on_main_window_destroyed(GtkWidget*, gpointer data) {
  auto* app = static_cast<App*>(data);
  app->main_window = nullptr;
  app->main_view = nullptr;
  // The only window: closing it ends the launcher, running tasks included.
  gtk_main_quit();
}

void paint_background(GtkWidget* window) {
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, "window { background-color: #0B0A10; }", -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

// What the store's pages need of the engine, fixed when the view is made:
// pages are documents, painted by the processor. Without compositing on the
// graphics card the web process keeps no GL context and no graphics
// memory, which halves its memory and shortens its start; WebGL has no
// place in the store's pages either.
WebKitSettings* make_view_settings() {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_webgl(settings, FALSE);
  return settings;
}

WebKitWebContext* make_web_context(App& app) {
  // The web view's own data (cookies, storage, caches) lives with the
  // launcher's, under the application identifier.
  std::string data_root;
  if (app.shared) data_root = (app.shared->data_dir / "webview").string();
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", data_root.empty() ? nullptr : data_root.c_str(),
      "base-cache-directory", data_root.empty() ? nullptr : (data_root + "/cache").c_str(),
      nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  register_own_pages(app, context);
  return context;
}

constexpr const char* kGuardKey = "wexen-window-guard";

// The main window's web view, with its bridge and navigation guard, before
// there is a window. The caller holds the one reference.
WebKitWebView* make_web_view(App& app) {
  WebKitWebContext* context = make_web_context(app);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  install_bridge(app, content);
  WebKitSettings* settings = make_view_settings();
  GtkWidget* view =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                              content, "settings", settings, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  g_object_unref(context);
  if (view == nullptr) return nullptr;
  g_object_ref_sink(view);
  webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(view), &kBackground);
  follow_documents(app, WEBKIT_WEB_VIEW(view));
  watch_player_presses(app, WEBKIT_WEB_VIEW(view));

  auto* guard = new WindowGuard{&app, store_override_is_local_dev()};
  g_object_set_data(G_OBJECT(view), kGuardKey, guard);
  g_signal_connect_data(
      view, "decide-policy", G_CALLBACK(on_decide_policy), guard,
      [](gpointer data, GClosure*) { delete static_cast<WindowGuard*>(data); }, GConnectFlags{});
  return WEBKIT_WEB_VIEW(view);
}

WindowGuard& guard_of(WebKitWebView* view) {
  return *static_cast<WindowGuard*>(g_object_get_data(G_OBJECT(view), kGuardKey));
}

}  // namespace

void prepare_web_view(App& app) {
  if (app.prepared_view != nullptr || app.main_window != nullptr) return;
  // Pages are painted by the processor (make_view_settings), so their frames
  // reach the window through shared memory. Left to itself WebKit would
  // first set up EGL and DMA-BUF buffers in its processes for frames that no
  // graphics card draws; on the start-up benchmark skipping that takes a
  // sixth off the time to the store's load event. WebKit reads the setting
  // once, when it starts its first web process (in the load below), and it
  // goes again straight after. A player's own value wins.
  const EnvironmentOverride shared_memory_frames("WEBKIT_DISABLE_DMABUF_RENDERER", "1",
                                                 EnvironmentOverride::When::kUnlessSet);
  app.prepared_view = make_web_view(app);
  if (app.prepared_view == nullptr) return;
  guard_of(app.prepared_view).warm_up_pending = true;
  webkit_web_view_load_uri(app.prepared_view, kWarmUpPage);
}

Status build_main_window(App& app, const std::string& start_url) {
  if (app.main_window != nullptr) return fail("a window labelled main already exists");

  WebKitWebView* web_view = app.prepared_view != nullptr ? app.prepared_view : make_web_view(app);
  app.prepared_view = nullptr;
  if (web_view == nullptr) return fail("the web view could not be created");
  GtkWidget* view = GTK_WIDGET(web_view);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(window, "main");
  gtk_window_set_role(GTK_WINDOW(window), "main");
  gtk_window_set_title(GTK_WINDOW(window), app.manifest.product_name.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), kWidth, kHeight);
  GdkGeometry limits{};
  limits.min_width = kMinWidth;
  limits.min_height = kMinHeight;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &limits, GDK_HINT_MIN_SIZE);
  paint_background(window);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_object_unref(view);  // the window holds it from here
  g_signal_connect(window, "destroy", G_CALLBACK(on_main_window_destroyed), &app);

  app.main_window = GTK_WINDOW(window);
  app.main_view = web_view;
  guard_of(web_view).built = true;
  // The saved placement is applied before the window is first shown.
  const bool visible =
      app.window_state == nullptr || app.window_state->manage(GTK_WINDOW(window), "main");
  gtk_widget_show(view);
  if (visible) gtk_widget_show(window);
  webkit_web_view_load_uri(web_view, start_url.c_str());
  return {};
}

void open_main_window(App& app) {
  // The web view first, before the background tasks start: its start
  // changes the environment for a moment. The UI thread is busy with it
  // either way until the window can be built.
  prepare_web_view(app);
  App* handle = &app;
  run_in_background([handle] {
    const std::string store_url = resolve_store_url(handle->settings);
    const std::string start_url =
        wexen::app::probe_store(store_url) ? normalized_url(store_url) : offline_page_url(*handle);
    run_on_main_thread([handle, start_url] {
      if (auto built = build_main_window(*handle, start_url); !built) {
        std::fprintf(stderr, "could not open the window: %s\n", built.error().c_str());
      }
    });
  });
}

void focus_main_window(App& app) {
  GtkWindow* window = app.main_window;
  if (window == nullptr) return;
  gtk_window_deiconify(window);
  gtk_widget_show(GTK_WIDGET(window));
  gtk_window_present(window);
}

}  // namespace wexen::shell
