#pragma once

// windows.h before every other Windows header.
#include <windows.h>

#include <WebView2.h>

#include <string>

#include "app/navigation_gate.h"
#include "app/page_call.h"
#include "base/settings.h"
#include "shell/win32/bridge.h"
#include "shell/win32/navigation_guard.h"
#include "shell/win32/own_page_server.h"
#include "shell/win32/page_requests.h"

namespace wexen::shell::win32 {

// Everything the main window's web view needs around it, attached at once
// before its first navigation: the navigation guard, the bridge, the own
// pages and the refusals. Lives as long as the web view; UI thread only.
class WebViewGlue {
 public:
  // `gate` and `calls` outlive the glue.
  WebViewGlue(ICoreWebView2Environment* environment, const Settings& settings,
              std::string security_policy, app::NavigationGate& gate, app::PageCalls& calls,
              NavigationGuard::Opener opener);

  // Registers every part on `view`; the first failure is returned, and the
  // window is then not to be shown on that view.
  HRESULT attach(ICoreWebView2* view);

 private:
  NavigationGuard guard_;
  Bridge bridge_;
  OwnPageServer own_pages_;
  PageRequestRefusal refusal_;
};

}  // namespace wexen::shell::win32
