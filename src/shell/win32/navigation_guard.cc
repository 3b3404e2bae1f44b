// windows.h before every other Windows header.
#include <windows.h>

#include "shell/win32/navigation_guard.h"

#include <utility>

#include "shell/win32/event_handler.h"
#include "shell/win32/webview_text.h"

namespace wexen::shell::win32 {
namespace {

using NavigationStarting = EventHandler<ICoreWebView2NavigationStartingEventHandler,
                                        IID_ICoreWebView2NavigationStartingEventHandler,
                                        ICoreWebView2, ICoreWebView2NavigationStartingEventArgs>;
using NewWindowRequested = EventHandler<ICoreWebView2NewWindowRequestedEventHandler,
                                        IID_ICoreWebView2NewWindowRequestedEventHandler,
                                        ICoreWebView2, ICoreWebView2NewWindowRequestedEventArgs>;

}  // namespace

NavigationGuard::NavigationGuard(app::NavigationGate& gate, Opener opener)
    : gate_(gate), opener_(std::move(opener)) {}

HRESULT NavigationGuard::attach(ICoreWebView2* view) {
  EventRegistrationToken token{};
  ICoreWebView2NavigationStartingEventHandler* top = NavigationStarting::make(
      [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
        return navigation_starting(args, app::NavigatingFrame::top);
      });
  HRESULT result = view->add_NavigationStarting(top, &token);
  top->Release();
  if (FAILED(result)) return result;
  ICoreWebView2NavigationStartingEventHandler* frames = NavigationStarting::make(
      [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
        return navigation_starting(args, app::NavigatingFrame::inner);
      });
  result = view->add_FrameNavigationStarting(frames, &token);
  frames->Release();
  if (FAILED(result)) return result;
  ICoreWebView2NewWindowRequestedEventHandler* windows = NewWindowRequested::make(
      [this](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
        return new_window_requested(args);
      });
  result = view->add_NewWindowRequested(windows, &token);
  windows->Release();
  return result;
}

HRESULT NavigationGuard::navigation_starting(ICoreWebView2NavigationStartingEventArgs* args,
                                             app::NavigatingFrame frame) {
  LPWSTR uri = nullptr;
  BOOL redirect = FALSE;
  BOOL user_initiated = FALSE;
  // What cannot be read is refused.
  if (FAILED(args->get_Uri(&uri))) return args->put_Cancel(TRUE);
  const std::string address = take_webview_text(uri);
  if (FAILED(args->get_IsRedirected(&redirect)) ||
      FAILED(args->get_IsUserInitiated(&user_initiated))) {
    return args->put_Cancel(TRUE);
  }
  const app::GateDecision decision =
      gate_.decide({address, frame, redirect != FALSE, user_initiated != FALSE});
  if (decision.action == app::GateDecision::Action::allow) return S_OK;
  const HRESULT result = args->put_Cancel(TRUE);
  if (decision.action == app::GateDecision::Action::refuse_and_open_outside) {
    opener_(decision.outside);
  }
  return result;
}

HRESULT NavigationGuard::new_window_requested(ICoreWebView2NewWindowRequestedEventArgs* args) {
  // Handled without a new web view: the request ends there.
  return args->put_Handled(TRUE);
}

}  // namespace wexen::shell::win32
