#include "app/navigation_policy.h"

#include "app/store_address.h"
#include "text/ascii.h"

namespace wexen::app {

namespace {

bool is_maker_or_checkout_host(const std::string& host, const Settings& settings) {
  const std::string subdomain_suffix = "." + settings.store_domain;
  return host == settings.store_domain || host.ends_with(subdomain_suffix) ||
         host == settings.checkout_host;
}

}  // namespace

NavigationDecision decide_navigation(const url::Url& url, bool allow_local,
                                     const Settings& settings, OwnPagesServed own_pages) {
  // The scheme is compared as the parser gives it (lower case).
  const std::string& scheme = url.scheme();
  // The launcher's own pages and about: pages (about:blank among them) stay
  // in the window.
  if (scheme == settings.app_scheme) return NavigationDecision::allow;
  if (scheme == "about") return NavigationDecision::allow;
  // Plain http stays only for the own pages where the shell serves them over
  // http, and for local development pages when those are allowed; any other
  // web page opens in the player's browser.
  if (scheme == "http") {
    if (own_pages == OwnPagesServed::app_scheme_and_local_http &&
        url.hostname() == settings.app_local_host) {
      return NavigationDecision::allow;
    }
    if (allow_local && is_local_dev_url(url)) return NavigationDecision::allow;
    return NavigationDecision::open_outside;
  }
  // Over https the maker's domain, its subdomains and the checkout host stay
  // in the window; others open in the browser. Only the host decides: port,
  // user name, path, query and fragment play no part.
  if (scheme == "https") {
    if (is_maker_or_checkout_host(text::ascii_lowercase(url.hostname()), settings)) {
      return NavigationDecision::allow;
    }
    return NavigationDecision::open_outside;
  }
  // Mail addresses go to the player's mail program. Every other scheme
  // (file:, data:, javascript:, a program's own scheme) is refused, so that
  // a page can neither load it nor have the system open it.
  if (scheme == "mailto") return NavigationDecision::open_outside;
  return NavigationDecision::refuse;
}

}  // namespace wexen::app
