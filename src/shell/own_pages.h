#pragma once

#include <string>

#include <webkit2/webkit2.h>

namespace wexen::shell {

struct App;

// Serves the launcher's own pages from the program's memory under the app
// scheme (wexen://localhost/index.html), each with the manifest's security
// policy as its Content-Security-Policy header.
void register_own_pages(App& app, WebKitWebContext* context);

// The address of the offline page.
std::string offline_page_url(const App& app);

}  // namespace wexen::shell
