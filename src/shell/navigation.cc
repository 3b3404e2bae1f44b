#include "shell/navigation.h"

#include "app/navigation_policy.h"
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

bool guard_navigation(App& app, const std::string& uri, bool allow_local) {
  const auto parsed = url::parse(uri);
  if (!parsed) return false;
  // This shell serves its own pages under the app scheme only.
  switch (wexen::app::decide_navigation(*parsed, allow_local, app.settings,
                                        wexen::app::OwnPagesServed::app_scheme)) {
    case wexen::app::NavigationDecision::allow:
      return true;
    case wexen::app::NavigationDecision::open_outside:
      // The desktop's answer is not awaited and its failure changes nothing:
      // the window stays where it is either way.
      if (app.opener) (void)app.opener->open_url(uri);
      return false;
    case wexen::app::NavigationDecision::refuse:
      return false;
  }
  return false;
}

}  // namespace wexen::shell
