#pragma once

#include "base/settings.h"
#include "url/url.h"

namespace wexen::app {

enum class NavigationDecision {
  allow,         // load in the window
  open_outside,  // hand to the system's browser or mail program, stay on the page
  refuse,        // stay on the page, open nothing
};

// Where the shell serves the launcher's own pages: a web view that serves a
// scheme of its own needs only `app_scheme`; one that cannot serves them
// over plain http at `app_local_host` as well. Only addresses that the shell
// really serves are its own pages: any local program could answer on
// another.
enum class OwnPagesServed { app_scheme, app_scheme_and_local_http };

// Where a navigation of the main window may go: the launcher's own pages,
// about: pages, the maker's domain and the checkout host over https, local
// development pages when `allow_local` is on. Other web and mail addresses
// open outside; every other scheme is refused.
NavigationDecision decide_navigation(const url::Url& url, bool allow_local,
                                     const Settings& settings, OwnPagesServed own_pages);

}  // namespace wexen::app
