// windows.h before every other Windows header.
#include <windows.h>

#include "shell/win32/page_requests.h"

#include "shell/win32/event_handler.h"

namespace wexen::shell::win32 {
namespace {

using PermissionRequested = EventHandler<ICoreWebView2PermissionRequestedEventHandler,
                                         IID_ICoreWebView2PermissionRequestedEventHandler,
                                         ICoreWebView2, ICoreWebView2PermissionRequestedEventArgs>;
using DownloadStarting = EventHandler<ICoreWebView2DownloadStartingEventHandler,
                                      IID_ICoreWebView2DownloadStartingEventHandler, ICoreWebView2,
                                      ICoreWebView2DownloadStartingEventArgs>;

}  // namespace

HRESULT PageRequestRefusal::attach(ICoreWebView2* view) {
  EventRegistrationToken token{};
  ICoreWebView2PermissionRequestedEventHandler* permissions = PermissionRequested::make(
      [this](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
        return permission_requested(args);
      });
  HRESULT result = view->add_PermissionRequested(permissions, &token);
  permissions->Release();
  if (FAILED(result)) return result;
  ICoreWebView2_4* view4 = nullptr;
  result = view->QueryInterface(IID_ICoreWebView2_4, reinterpret_cast<void**>(&view4));
  // Every runtime the launcher runs on has it; without it a download could
  // not be stopped.
  if (FAILED(result)) return result;
  ICoreWebView2DownloadStartingEventHandler* downloads =
      DownloadStarting::make([this](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) {
        return download_starting(args);
      });
  result = view4->add_DownloadStarting(downloads, &token);
  downloads->Release();
  view4->Release();
  return result;
}

HRESULT PageRequestRefusal::permission_requested(ICoreWebView2PermissionRequestedEventArgs* args) {
  return args->put_State(COREWEBVIEW2_PERMISSION_STATE_DENY);
}

HRESULT PageRequestRefusal::download_starting(ICoreWebView2DownloadStartingEventArgs* args) {
  const HRESULT result = args->put_Cancel(TRUE);
  // Handled: the web view shows no download list for it either.
  args->put_Handled(TRUE);
  return result;
}

}  // namespace wexen::shell::win32
