#pragma once

// windows.h before every other Windows header.
#include <windows.h>

#include <WebView2.h>

#include <functional>
#include <string>

#include "app/navigation_gate.h"

namespace wexen::shell::win32 {

// Puts the web view's navigations through the navigation gate: the top
// document's and every frame's, each cancelled unless the gate allows it,
// and an address the gate lets out handed to the opener. A page never opens
// a second window. UI thread only.
class NavigationGuard {
 public:
  using Opener = std::function<void(const std::string& outside)>;

  // `gate` outlives the guard and the web view's handlers.
  NavigationGuard(app::NavigationGate& gate, Opener opener);

  // Registers the guard's handlers on `view`.
  HRESULT attach(ICoreWebView2* view);

  // One navigation of the top document (`frame` top) or of a frame (inner).
  // WebView2's own user-gesture flag is the player's doing.
  HRESULT navigation_starting(ICoreWebView2NavigationStartingEventArgs* args,
                              app::NavigatingFrame frame);
  // A page asked for a new window: it is handled, and nothing opens.
  HRESULT new_window_requested(ICoreWebView2NewWindowRequestedEventArgs* args);

 private:
  app::NavigationGate& gate_;
  Opener opener_;
};

}  // namespace wexen::shell::win32
