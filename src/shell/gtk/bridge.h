#pragma once

#include <webkit2/webkit2.h>

#include "shell/gtk/shell.h"

namespace wexen::shell {

// The isolated script world that holds the launcher's side of the bridge.
inline constexpr const char* kBridgeWorld = "wexen-bridge";

// Adds the bridge to a web view's content: window.wexen for the page in the
// top frame, the isolated bridge script beside it, and the native handlers,
// visible to that isolated world only, that hand each call to the page calls
// and each press and navigation of the top document to the gate.
void install_bridge(Shell& shell, WebKitUserContentManager* content);

// Follows the documents that `view` shows: an answer to a call from a
// document that is no longer shown is dropped.
void follow_documents(Shell& shell, WebKitWebView* view);

}  // namespace wexen::shell
