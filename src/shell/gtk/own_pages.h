#pragma once

#include <webkit2/webkit2.h>

#include "app/launcher.h"

namespace wexen::shell {

// Serves the launcher's own pages from the program's memory under the app
// scheme (wexen://localhost/index.html), as app::own_page_response answers.
void register_own_pages(const app::Launcher& launcher, WebKitWebContext* context);

}  // namespace wexen::shell
