#include "shell/gtk/main_window.h"

#include <memory>
#include <string_view>

#include "app/main_window_facts.h"
#include "app/navigation_gate.h"
#include "app/store_address.h"
#include "shell/gtk/bridge.h"
#include "shell/gtk/environment_override.h"
#include "shell/gtk/own_pages.h"

namespace wexen::shell {
namespace {

constexpr const app::MainWindowFacts& kFacts = app::kMainWindow;
constexpr GdkRGBA kBackground = {kFacts.red / 255.0, kFacts.green / 255.0, kFacts.blue / 255.0,
                                 1.0};

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  Shell& shell = *static_cast<Shell*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      // WebKitGTK does not tell which frame navigates.
      const app::GateDecision answer =
          shell.gate->decide({uri != nullptr ? uri : "", app::NavigatingFrame::unknown,
                              static_cast<bool>(webkit_navigation_action_is_redirect(action)),
                              static_cast<bool>(webkit_navigation_action_is_user_gesture(action))});
      if (answer.action == app::GateDecision::Action::allow) {
        webkit_policy_decision_use(decision);
        return TRUE;
      }
      // The desktop's answer is not awaited and its failure changes nothing:
      // the window stays where it is either way.
      if (answer.action == app::GateDecision::Action::refuse_and_open_outside &&
          shell.launcher->opener) {
        (void)shell.launcher->opener->open_url(answer.outside);
      }
      webkit_policy_decision_ignore(decision);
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

// Each mouse button or key press in the view lets the window open at most
// one address outside, once the top page has confirmed it.
gboolean on_press(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<Shell*>(data)->gate->openings().press();
  return FALSE;  // the web view handles the press as usual
}

void on_main_window_destroyed(GtkWidget*, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  shell->main_window = nullptr;
  shell->main_view = nullptr;
  // The only window: closing it ends the launcher, running tasks included.
  gtk_main_quit();
}

void paint_background(GtkWidget* window) {
  GtkCssProvider* css = gtk_css_provider_new();
  gchar* rule = g_strdup_printf("window { background-color: rgb(%d, %d, %d); }", kFacts.red,
                                kFacts.green, kFacts.blue);
  gtk_css_provider_load_from_data(css, rule, -1, nullptr);
  g_free(rule);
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
  // The bridge script learns of the navigations that the top document
  // starts itself through the navigation interface's "navigate" events: an
  // address opens outside only when the document the player pressed on
  // asked for it (app/outside_openings.h).
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (std::string_view(webkit_feature_get_identifier(feature)) == "NavigationAPI") {
      webkit_settings_set_feature_enabled(settings, feature, TRUE);
    }
  }
  webkit_feature_list_unref(features);
  return settings;
}

WebKitWebContext* make_web_context(Shell& shell) {
  // The web view's own data (cookies, storage, caches) lives with the
  // launcher's, under the application identifier.
  std::string data_root;
  if (shell.launcher->shared) data_root = (shell.launcher->shared->data_dir / "webview").string();
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", data_root.empty() ? nullptr : data_root.c_str(),
      "base-cache-directory", data_root.empty() ? nullptr : (data_root + "/cache").c_str(),
      nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  register_own_pages(*shell.launcher, context);
  return context;
}

// The main window's web view, with its bridge and navigation gate, before
// there is a window. The caller holds the one reference.
WebKitWebView* make_web_view(Shell& shell) {
  WebKitWebContext* context = make_web_context(shell);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  install_bridge(shell, content);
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
  follow_documents(shell, WEBKIT_WEB_VIEW(view));
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_press), &shell);
  g_signal_connect(view, "key-press-event", G_CALLBACK(on_press), &shell);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &shell);
  return WEBKIT_WEB_VIEW(view);
}

}  // namespace

void make_window_parts(Shell& shell, app::TaskRunner& tasks) {
  const app::Launcher& launcher = *shell.launcher;
  // This shell serves its own pages under the app scheme only.
  shell.gate = std::make_unique<app::NavigationGate>(launcher.settings, app::allow_local(),
                                                     app::OwnPagesServed::app_scheme);
  shell.calls =
      std::make_unique<app::PageCalls>(launcher.settings, app::OwnPagesServed::app_scheme, tasks,
                                       [&launcher] { return launcher.services(); });
}

void prepare_web_view(Shell& shell) {
  if (shell.prepared_view != nullptr || shell.main_window != nullptr) return;
  // Pages are painted by the processor (make_view_settings), so their frames
  // reach the window through shared memory. Left to itself WebKit would
  // first set up EGL and DMA-BUF buffers in its processes for frames that no
  // graphics card draws; on the start-up benchmark skipping that takes a
  // sixth off the time to the store's load event. WebKit reads the setting
  // once, when it starts its first web process (in the load below), and it
  // goes again straight after. A player's own value wins.
  const EnvironmentOverride shared_memory_frames("WEBKIT_DISABLE_DMABUF_RENDERER", "1",
                                                 EnvironmentOverride::When::kUnlessSet);
  shell.prepared_view = make_web_view(shell);
  if (shell.prepared_view == nullptr) return;
  shell.gate->expect_warm_up();
  const std::string warm_up(app::NavigationGate::kWarmUpPage);
  webkit_web_view_load_uri(shell.prepared_view, warm_up.c_str());
}

Status build_main_window(Shell& shell, const std::string& start_url) {
  if (shell.main_window != nullptr) {
    return fail(std::string(app::kMainWindowExists));
  }

  WebKitWebView* web_view =
      shell.prepared_view != nullptr ? shell.prepared_view : make_web_view(shell);
  shell.prepared_view = nullptr;
  if (web_view == nullptr) return fail("the web view could not be created");
  GtkWidget* view = GTK_WIDGET(web_view);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  const std::string label(kFacts.label);
  gtk_widget_set_name(window, label.c_str());
  gtk_window_set_role(GTK_WINDOW(window), label.c_str());
  gtk_window_set_title(GTK_WINDOW(window), shell.launcher->manifest.product_name.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), kFacts.width, kFacts.height);
  GdkGeometry limits{};
  limits.min_width = kFacts.min_width;
  limits.min_height = kFacts.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &limits, GDK_HINT_MIN_SIZE);
  paint_background(window);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_object_unref(view);  // the window holds it from here
  g_signal_connect(window, "destroy", G_CALLBACK(on_main_window_destroyed), &shell);

  shell.main_window = GTK_WINDOW(window);
  shell.main_view = web_view;
  shell.gate->window_built();
  // The saved placement is applied before the window is first shown.
  if (shell.placements == nullptr && !shell.launcher->placements_file.empty()) {
    shell.placements = std::make_unique<PlacementKeeper>(shell.launcher->placements_file);
  }
  const bool visible =
      shell.placements == nullptr || shell.placements->manage(GTK_WINDOW(window), label);
  gtk_widget_show(view);
  if (visible) gtk_widget_show(window);
  webkit_web_view_load_uri(web_view, start_url.c_str());
  return {};
}

void focus_main_window(Shell& shell) {
  GtkWindow* window = shell.main_window;
  if (window == nullptr) return;
  gtk_window_deiconify(window);
  gtk_widget_show(GTK_WIDGET(window));
  gtk_window_present(window);
}

}  // namespace wexen::shell
