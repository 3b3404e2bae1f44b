#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/settings.h"
#include "url/url.h"

namespace wexen::app {

// Where a shell serves the launcher's own pages: a web view that serves a
// scheme of its own needs only `app_scheme` (wexen://localhost/); one that
// cannot serves them over plain http at `app_local_host`
// (http://wexen.localhost/) as well. Only addresses that the shell really
// serves are its own pages: any local program could answer on another port.
enum class OwnPagesServed { app_scheme, app_scheme_and_local_http };

// Whether `url` names one of the launcher's own pages as the shell serves
// them: any address under `app_scheme`, or, when served so, plain http on
// `app_local_host` at the default port.
bool is_own_page_address(const url::Url& url, const Settings& settings, OwnPagesServed served);

// The answer to a request for one of the launcher's own pages.
struct OwnPageResponse {
  int status = 404;  // 200, or 404 for an address that names no own file
  std::string reason;
  std::string content_type;
  // Sent with the page: its type and the manifest's security policy.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string_view body;  // the file's bytes, static for the life of the program
};

// The response for `url`: "wexen://localhost/<file>" or
// "http://wexen.localhost/<file>" (the settings' scheme and host), a path of
// "/" meaning "index.html"; any other address, host or file is 404.
OwnPageResponse own_page_response(std::string_view url, const Settings& settings,
                                  std::string_view security_policy);

// The address of the offline page as the shell serves it: under the app
// scheme when it serves that, else over plain http.
std::string offline_page_url(const Settings& settings, OwnPagesServed served);

// Every address of the own pages over plain http, as a pattern whose "*"
// stands for any path: "http://wexen.localhost/*". A web view that is told
// to answer these itself never asks the network for them.
std::string local_http_pages_pattern(const Settings& settings);

}  // namespace wexen::app
