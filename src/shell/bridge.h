#pragma once

#include <webkit2/webkit2.h>

namespace wexen::shell {

struct App;

// The isolated script world that holds the launcher's side of the bridge.
inline constexpr const char* kBridgeWorld = "wexen-bridge";

// Adds the bridge to a web view's content: window.wexen for the page in the
// top frame, the isolated bridge script beside it, and the native handler,
// visible to that isolated world only, that checks each call's grant before
// the command runs.
void install_bridge(App& app, WebKitUserContentManager* content);

// Follows the documents that `view` shows: an answer to a call from a
// document that is no longer shown is dropped.
void follow_documents(App& app, WebKitWebView* view);

}  // namespace wexen::shell
