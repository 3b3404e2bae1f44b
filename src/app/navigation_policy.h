#pragma once

#include "app/own_pages.h"
#include "base/settings.h"
#include "url/url.h"

namespace wexen::app {

enum class NavigationDecision {
  allow,         // load in the window
  open_outside,  // hand to the system's browser or mail program, stay on the page
  refuse,        // stay on the page, open nothing
};

// Where a navigation of the main window may go: the launcher's own pages,
// about: pages, the maker's domain and the checkout host over https, local
// development pages when `allow_local` is on. Other web and mail addresses
// open outside; every other scheme is refused.
NavigationDecision decide_navigation(const url::Url& url, bool allow_local,
                                     const Settings& settings, OwnPagesServed own_pages);

}  // namespace wexen::app
