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
  test::RecordingView view;
  Glue glue;
  EXPECT_EQ(glue.attach(&view), S_OK);
  EXPECT_EQ(view.registered,
            (std::vector<std::string>{
                "NavigationStarting", "FrameNavigationStarting", "NewWindowRequested",
                "PermissionRequested", "DownloadStarting", "WebResourceRequestedFilter",
                "WebResourceRequested", "WebMessageReceived", "ContentLoading"}));
}

TEST(WebViewGlue, AFailedRegistrationStopsTheRest) {
  test::RecordingView view("FrameNavigationStarting");
  Glue glue;
  EXPECT_EQ(glue.attach(&view), E_ACCESSDENIED);
  EXPECT_EQ(view.registered, std::vector<std::string>{"NavigationStarting"});
}

}  // namespace
}  // namespace wexen::shell::win32
