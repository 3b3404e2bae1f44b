#pragma once

#include <string>

#include "base/settings.h"

namespace wexen::shell {

struct App;

// The store address, read afresh from the environment on every call.
std::string resolve_store_url(const Settings& settings);

// The parsed form of an address that is known to parse.
std::string normalized_url(const std::string& text);

// Whether WEXEN_STORE_URL names a local development server (plain http on
// localhost or 127.0.0.1): then such addresses may load in the window.
bool store_override_is_local_dev();

// The window's navigation handler: true lets the navigation to `uri` go on
// in the window; false cancels it, after handing web and mail addresses
// that may not load here to the system's default program.
bool guard_navigation(App& app, const std::string& uri, bool allow_local);

}  // namespace wexen::shell
