#pragma once

#include <string>

#include <webkit2/webkit2.h>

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
// that may not load here to the system's default program when the player
// asked for it: `user_gesture` (the web view counts the navigation as the
// player's doing) and a press of theirs that reached the top page and has
// not opened anything yet.
bool guard_navigation(App& app, const std::string& uri, bool allow_local, bool user_gesture);

// Counts the player's mouse button and key presses in `view`: each lets the
// window open at most one address outside.
void watch_player_presses(App& app, WebKitWebView* view);

}  // namespace wexen::shell
