#pragma once

// windows.h before every other Windows header.
#include <windows.h>

#include <WebView2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/navigation_gate.h"
#include "app/page_call.h"
#include "base/settings.h"
#include "shell/win32/navigation_guard.h"
#include "shell/win32/webview_glue.h"

namespace wexen::shell::win32 {

// The main window's web view, from its environment to its first page, each
// step completing later on the UI thread: the environment, the controller
// on the window (the window's background colour under every page), the
// glue and the page script before anything loads, then the start address.
// Made once for the window and kept while the process runs, so that it
// outlives every handler it hands WebView2. UI thread only.
class WebViewHost {
 public:
  // Starts making the environment, which is handed to the handler.
  using EnvironmentMaker =
      std::function<HRESULT(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler)>;

  struct Parts {
    Settings settings;
    std::string security_policy;
    app::NavigationGate* gate = nullptr;  // outlives the host
    app::PageCalls* calls = nullptr;      // outlives the host
    NavigationGuard::Opener opener;
    // Added to every document before its own scripts run.
    std::string page_script;
    // The web view is ready: its pages may be sent events from now on.
    std::function<void(ICoreWebView2* view)> ready;
    // The web view cannot be made; called once, with the failure's text.
    std::function<void(const std::string& failure)> failed;
  };

  WebViewHost(HWND window, Parts parts);
  ~WebViewHost();
  WebViewHost(const WebViewHost&) = delete;
  WebViewHost& operator=(const WebViewHost&) = delete;

  // Starts making the web view through `make_environment`.
  void start(const EnvironmentMaker& make_environment);

  // The steps as WebView2 completes them, `outcome` its result.
  HRESULT environment_created(HRESULT outcome, ICoreWebView2Environment* environment);
  HRESULT controller_created(HRESULT outcome, ICoreWebView2Controller* controller);

  // Loads `url` in the web view, at once when it is ready, else once it is.
  void navigate(const std::string& url);
  // The web view fills the window's client area.
  void fit_to_window();
  // The window moved: the web view places its pop-ups anew.
  void window_moved();
  // The keyboard focus goes to the page.
  void focus();

  // Why the web view cannot be made, once that is known.
  const std::optional<std::string>& failure() const { return failure_; }

 private:
  HRESULT fail(const char* step, HRESULT outcome);
  HRESULT show_start_page();

  HWND window_;
  Parts parts_;
  ICoreWebView2Environment* environment_ = nullptr;  // one reference each
  ICoreWebView2Controller* controller_ = nullptr;
  ICoreWebView2* view_ = nullptr;
  std::unique_ptr<WebViewGlue> glue_;
  std::optional<std::string> pending_url_;
  std::optional<std::string> failure_;
};

}  // namespace wexen::shell::win32
