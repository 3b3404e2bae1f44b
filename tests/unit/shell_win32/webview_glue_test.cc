// windows.h before every other Windows header.
#include <windows.h>

#include "shell/win32/webview_glue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/app/queued_tasks.h"
#include "webview_fakes.h"

namespace wexen::shell::win32 {
namespace {

// A web view that records which events got a handler, in order; the event
// named `refused` is refused.
class FakeView : public test::ICoreWebView2_4Stub {
 public:
  explicit FakeView(std::string refused = "") : refused_(std::move(refused)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID wanted, void** out) override {
    *out = IsEqualIID(wanted, IID_ICoreWebView2_4) ? static_cast<ICoreWebView2_4*>(this) : nullptr;
    return *out != nullptr ? S_OK : E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler*,
                                                   EventRegistrationToken*) override {
    return record("NavigationStarting");
  }
  HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(
      ICoreWebView2NavigationStartingEventHandler*, EventRegistrationToken*) override {
    return record("FrameNavigationStarting");
  }
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler*,
                                                   EventRegistrationToken*) override {
    return record("NewWindowRequested");
  }
  HRESULT STDMETHODCALLTYPE add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler*,
                                                    EventRegistrationToken*) override {
    return record("PermissionRequested");
  }
  HRESULT STDMETHODCALLTYPE add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler*,
                                                 EventRegistrationToken*) override {
    return record("DownloadStarting");
  }
  HRESULT STDMETHODCALLTYPE
  AddWebResourceRequestedFilter(LPCWSTR, COREWEBVIEW2_WEB_RESOURCE_CONTEXT) override {
    return record("WebResourceRequestedFilter");
  }
  HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler*,
                                                     EventRegistrationToken*) override {
    return record("WebResourceRequested");
  }
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler*,
                                                   EventRegistrationToken*) override {
    return record("WebMessageReceived");
  }
  HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler*,
                                               EventRegistrationToken*) override {
    return record("ContentLoading");
  }
  std::vector<std::string> registered;

 private:
  HRESULT record(const std::string& event) {
    if (event == refused_) return E_ACCESSDENIED;
    registered.push_back(event);
    return S_OK;
  }
  std::string refused_;
};

class Glue {
 public:
  Glue()
      : gate_(builtin_settings(), false, app::OwnPagesServed::app_scheme_and_local_http),
        calls_(builtin_settings(), app::OwnPagesServed::app_scheme_and_local_http, tasks_,
               [] { return app::AppServices{}; }),
        glue_(&environment_, builtin_settings(), "default-src 'self'", gate_, calls_,
              [](const std::string&) {}) {}
  HRESULT attach(ICoreWebView2* view) { return glue_.attach(view); }

 private:
  test::ICoreWebView2EnvironmentStub environment_;
  test::app::QueuedTasks tasks_;
  app::NavigationGate gate_;
  app::PageCalls calls_;
  WebViewGlue glue_;
};

TEST(WebViewGlue, GuardsNavigationsBeforeAnythingElseAndWatchesEveryEvent) {
  FakeView view;
  Glue glue;
  EXPECT_EQ(glue.attach(&view), S_OK);
  EXPECT_EQ(view.registered,
            (std::vector<std::string>{
                "NavigationStarting", "FrameNavigationStarting", "NewWindowRequested",
                "PermissionRequested", "DownloadStarting", "WebResourceRequestedFilter",
                "WebResourceRequested", "WebMessageReceived", "ContentLoading"}));
}

TEST(WebViewGlue, AFailedRegistrationStopsTheRest) {
  FakeView view("FrameNavigationStarting");
  Glue glue;
  EXPECT_EQ(glue.attach(&view), E_ACCESSDENIED);
  EXPECT_EQ(view.registered, std::vector<std::string>{"NavigationStarting"});
}

}  // namespace
}  // namespace wexen::shell::win32
