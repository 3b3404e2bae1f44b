// windows.h before every other Windows header.
#include <windows.h>

#include "shell/win32/webview_host.h"

#include <utility>

#include "app/main_window_facts.h"
#include "platform/os_error.h"
#include "platform/wide_text_win32.h"
#include "shell/win32/event_handler.h"

namespace wexen::shell::win32 {
namespace {

using EnvironmentCompleted =
    CompletedHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                     IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                     ICoreWebView2Environment>;
using ControllerCompleted =
    CompletedHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                     IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                     ICoreWebView2Controller>;

template <typename Interface>
void release(Interface*& held) {
  if (held != nullptr) held->Release();
  held = nullptr;
}

}  // namespace

WebViewHost::WebViewHost(HWND window, Parts parts) : window_(window), parts_(std::move(parts)) {}

WebViewHost::~WebViewHost() {
  if (controller_ != nullptr) controller_->Close();
  release(view_);
  release(controller_);
  release(environment_);
}

void WebViewHost::start(const EnvironmentMaker& make_environment) {
  ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler =
      EnvironmentCompleted::make([this](HRESULT outcome, ICoreWebView2Environment* environment) {
        return environment_created(outcome, environment);
      });
  const HRESULT started = make_environment(handler);
  handler->Release();
  if (FAILED(started)) fail("the web view's environment", started);
}

HRESULT WebViewHost::environment_created(HRESULT outcome, ICoreWebView2Environment* environment) {
  if (failure_) return S_OK;
  if (FAILED(outcome) || environment == nullptr) {
    return fail("the web view's environment", FAILED(outcome) ? outcome : E_POINTER);
  }
  environment->AddRef();
  environment_ = environment;
  ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler =
      ControllerCompleted::make([this](HRESULT made, ICoreWebView2Controller* controller) {
        return controller_created(made, controller);
      });
  const HRESULT started = environment_->CreateCoreWebView2Controller(window_, handler);
  handler->Release();
  if (FAILED(started)) return fail("the web view", started);
  return S_OK;
}

HRESULT WebViewHost::controller_created(HRESULT outcome, ICoreWebView2Controller* controller) {
  if (failure_) return S_OK;
  if (FAILED(outcome) || controller == nullptr) {
    return fail("the web view", FAILED(outcome) ? outcome : E_POINTER);
  }
  controller->AddRef();
  controller_ = controller;
  // The window's colour under every page, before the first one paints.
  ICoreWebView2Controller2* colours = nullptr;
  if (SUCCEEDED(controller_->QueryInterface(IID_ICoreWebView2Controller2,
                                            reinterpret_cast<void**>(&colours)))) {
    constexpr const app::MainWindowFacts& kFacts = app::kMainWindow;
    colours->put_DefaultBackgroundColor({255, kFacts.red, kFacts.green, kFacts.blue});
    colours->Release();
  }
  HRESULT result = controller_->get_CoreWebView2(&view_);
  if (FAILED(result) || view_ == nullptr) {
    return fail("the web view", FAILED(result) ? result : E_POINTER);
  }
  // Everything that watches the pages, before anything loads.
  glue_ = std::make_unique<WebViewGlue>(environment_, parts_.settings, parts_.security_policy,
                                        *parts_.gate, *parts_.calls, parts_.opener);
  result = glue_->attach(view_);
  if (FAILED(result)) return fail("the web view's handlers", result);
  const std::wstring script = platform::wide_from_utf8(parts_.page_script);
  result = view_->AddScriptToExecuteOnDocumentCreated(script.c_str(), nullptr);
  if (FAILED(result)) return fail("the page script", result);
  fit_to_window();
  controller_->put_IsVisible(TRUE);
  if (parts_.ready) parts_.ready(view_);
  return show_start_page();
}

void WebViewHost::navigate(const std::string& url) {
  pending_url_ = url;
  if (view_ != nullptr && glue_ != nullptr && !failure_) show_start_page();
}

HRESULT WebViewHost::show_start_page() {
  if (!pending_url_) return S_OK;
  const std::wstring url = platform::wide_from_utf8(*pending_url_);
  pending_url_.reset();
  return view_->Navigate(url.c_str());
}

void WebViewHost::fit_to_window() {
  if (controller_ == nullptr) return;
  RECT bounds{};
  GetClientRect(window_, &bounds);
  controller_->put_Bounds(bounds);
}

void WebViewHost::window_moved() {
  if (controller_ != nullptr) controller_->NotifyParentWindowPositionChanged();
}

void WebViewHost::focus() {
  if (controller_ != nullptr) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

HRESULT WebViewHost::fail(const char* step, HRESULT outcome) {
  if (failure_) return outcome;
  failure_ = std::string(step) +
             " could not be made: " + platform::os_error_text(static_cast<int>(outcome));
  if (controller_ != nullptr) controller_->Close();
  release(view_);
  release(controller_);
  glue_.reset();
  release(environment_);
  if (parts_.failed) parts_.failed(*failure_);
  return outcome;
}

}  // namespace wexen::shell::win32
