#include "shell/navigation.h"

#include "app/navigation_policy.h"
#include "app/outside_address.h"
#include "app/store_address.h"
#include "shell/app.h"
#include "url/url.h"

namespace wexen::shell {

std::string resolve_store_url(const Settings& settings) {
  return wexen::app::resolve_store_url(settings);
}

std::string normalized_url(const std::string& text) {
  const auto parsed = url::parse(text);
  return parsed ? parsed->href() : text;
}

bool store_override_is_local_dev() {
  return wexen::app::allow_local();
}

namespace {

gboolean on_press(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<App*>(data)->outside_openings.press();
  return FALSE;  // the web view handles the press as usual
}

}  // namespace

bool guard_navigation(App& app, const std::string& uri, bool allow_local, bool user_gesture) {
  const auto parsed = url::parse(uri);
  if (!parsed) return false;
  // This shell serves its own pages under the app scheme only.
  switch (wexen::app::decide_navigation(*parsed, allow_local, app.settings,
                                        wexen::app::OwnPagesServed::app_scheme)) {
    case wexen::app::NavigationDecision::allow:
      return true;
    case wexen::app::NavigationDecision::open_outside:
      // Only what the player asked for leaves the window, once per press:
      // frame loads, timers, redirects that no press led to and clicks
      // inside frames open nothing, so a page cannot start programs on its
      // own. The desktop's answer is not awaited and its failure changes
      // nothing: the window stays where it is either way.
      if (user_gesture && app.outside_openings.take() && app.opener) {
        (void)app.opener->open_url(wexen::app::outside_address(*parsed));
      }
      return false;
    case wexen::app::NavigationDecision::refuse:
      return false;
  }
  return false;
}

void watch_player_presses(App& app, WebKitWebView* view) {
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_press), &app);
  g_signal_connect(view, "key-press-event", G_CALLBACK(on_press), &app);
}

}  // namespace wexen::shell
