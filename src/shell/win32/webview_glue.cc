// windows.h before every other Windows header.
#include <windows.h>

#include "shell/win32/webview_glue.h"

#include <utility>

namespace wexen::shell::win32 {

WebViewGlue::WebViewGlue(ICoreWebView2Environment* environment, const Settings& settings,
                         std::string security_policy, app::NavigationGate& gate,
                         app::PageCalls& calls, NavigationGuard::Opener opener)
    : guard_(gate, std::move(opener)),
      bridge_(calls),
      own_pages_(environment, settings, std::move(security_policy)) {}

HRESULT WebViewGlue::attach(ICoreWebView2* view) {
  // The guard first: nothing may load before it watches.
  HRESULT result = guard_.attach(view);
  if (SUCCEEDED(result)) result = refusal_.attach(view);
  if (SUCCEEDED(result)) result = own_pages_.attach(view);
  if (SUCCEEDED(result)) result = bridge_.attach(view);
  return result;
}

}  // namespace wexen::shell::win32
