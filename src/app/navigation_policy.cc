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
  // 1-2.
  if (scheme == settings.app_scheme) return NavigationDecision::allow;
  if (scheme == "about") return NavigationDecision::allow;
  // 3.
  if (scheme == "http") {
    if (own_pages == OwnPagesServed::app_scheme_and_local_http &&
        url.hostname() == settings.app_local_host) {
      return NavigationDecision::allow;
    }
    if (allow_local && is_local_dev_url(url)) return NavigationDecision::allow;
    return NavigationDecision::open_outside;
  }
  // 4. Port, user name, path, query and fragment play no part.
  if (scheme == "https") {
    if (is_maker_or_checkout_host(text::ascii_lowercase(url.hostname()), settings)) {
      return NavigationDecision::allow;
    }
    return NavigationDecision::open_outside;
  }
  // 5-6.
  if (scheme == "mailto") return NavigationDecision::open_outside;
  return NavigationDecision::refuse;
}

}  // namespace wexen::app
