// windows.h before every other Windows header.
#include <windows.h>

#include "shell/win32/webview_host.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/app/queued_tasks.h"
#include "webview_fakes.h"

namespace wexen::shell::win32 {
namespace {

// The controller of a recording view: what the host asks of it joins the
// view's record.
class FakeController : public test::ICoreWebView2Controller2Stub {
 public:
  explicit FakeController(test::RecordingView& view) : view_(view) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID wanted, void** out) override {
    const bool known = IsEqualIID(wanted, IID_ICoreWebView2Controller2) ||
                       IsEqualIID(wanted, IID_ICoreWebView2Controller);
    *out = known ? static_cast<ICoreWebView2Controller2*>(this) : nullptr;
    return known ? S_OK : E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** view) override {
    *view = &view_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR colour) override {
    return note("DefaultBackgroundColor " + std::to_string(colour.A) + " " +
                std::to_string(colour.R) + " " + std::to_string(colour.G) + " " +
                std::to_string(colour.B));
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
    return note("Bounds " + std::to_string(bounds.right - bounds.left) + "x" +
                std::to_string(bounds.bottom - bounds.top));
  }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override {
    return note(visible ? "Visible" : "Hidden");
  }
  HRESULT STDMETHODCALLTYPE Close() override { return note("Close"); }

 private:
  HRESULT note(const std::string& step) {
    view_.registered.push_back(step);
    return S_OK;
  }
  test::RecordingView& view_;
};

// An environment that makes its controller at once, with `outcome`.
class FakeEnvironment : public test::ICoreWebView2EnvironmentStub {
 public:
  explicit FakeEnvironment(FakeController& controller) : controller_(controller) {}
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    parent_window = parent;
    handler->Invoke(outcome, SUCCEEDED(outcome) ? &controller_ : nullptr);
    return S_OK;
  }
  HRESULT outcome = S_OK;
  HWND parent_window = nullptr;

 private:
  FakeController& controller_;
};

// A window of the test's own, never shown, without a frame: its client
// area is 300 x 200.
class TestWindow {
 public:
  TestWindow()
      : window_(CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 300, 200, HWND_MESSAGE, nullptr,
                                nullptr, nullptr)) {}
  ~TestWindow() { DestroyWindow(window_); }
  HWND get() const { return window_; }

 private:
  HWND window_;
};

constexpr const char* kScript = "window.wexen = {};";
constexpr const char* kStart = "https://store.wexen.example/";

// The host on a recording view, and what it reported.
class Host {
 public:
  explicit Host(std::string refused = "")
      : view(std::move(refused)),
        controller(view),
        environment(controller),
        gate(builtin_settings(), false, app::OwnPagesServed::app_scheme_and_local_http),
        calls(builtin_settings(), app::OwnPagesServed::app_scheme_and_local_http, tasks,
              [] { return app::AppServices{}; }) {
    WebViewHost::Parts parts;
    parts.settings = builtin_settings();
    parts.security_policy = "default-src 'self'";
    parts.gate = &gate;
    parts.calls = &calls;
    parts.opener = [](const std::string&) {};
    parts.page_script = kScript;
    parts.ready = [this](ICoreWebView2* ready_view) {
      view.registered.push_back(ready_view == &view ? "ready" : "ready with another view");
    };
    parts.failed = [this](const std::string& failure) { failures.push_back(failure); };
    host = std::make_unique<WebViewHost>(window.get(), std::move(parts));
  }

  // Starts the host; the environment is made with `outcome`, or not at all
  // when starting it fails with `start_result`.
  void start(HRESULT outcome = S_OK, HRESULT start_result = S_OK) {
    host->start([&](ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
      if (FAILED(start_result)) return start_result;
      handler->Invoke(outcome, SUCCEEDED(outcome) ? &environment : nullptr);
      return S_OK;
    });
  }

  TestWindow window;
  test::RecordingView view;
  FakeController controller;
  FakeEnvironment environment;
  test::app::QueuedTasks tasks;
  app::NavigationGate gate;
  app::PageCalls calls;
  std::vector<std::string> failures;
  std::unique_ptr<WebViewHost> host;
};

const std::vector<std::string> kReadyView = {
    "DefaultBackgroundColor 255 11 10 16",
    "NavigationStarting",
    "FrameNavigationStarting",
    "NewWindowRequested",
    "PermissionRequested",
    "DownloadStarting",
    "WebResourceRequestedFilter",
    "WebResourceRequested",
    "WebMessageReceived",
    "ContentLoading",
    "AddScriptToExecuteOnDocumentCreated",
    "Bounds 300x200",
    "Visible",
    "ready",
};

// The start address is known before the web view is ready: it loads once
// the glue and the page script are in place, on the window's background.
TEST(WebViewHost, GuardsAndScriptsTheViewBeforeTheStartAddressLoads) {
  Host host;
  host.host->navigate(kStart);
  host.start();
  std::vector<std::string> expected = kReadyView;
  expected.push_back(std::string("Navigate ") + kStart);
  EXPECT_EQ(host.view.registered, expected);
  EXPECT_EQ(host.view.scripts, std::vector<std::string>{kScript});
  EXPECT_EQ(host.environment.parent_window, host.window.get());
  EXPECT_EQ(host.failures, std::vector<std::string>{});
}

// The web view is ready first: the start address loads at once, and the
// view follows the window's size.
TEST(WebViewHost, LoadsAtOnceWhenReadyAndFollowsTheWindow) {
  Host host;
  host.start();
  EXPECT_EQ(host.view.registered, kReadyView);
  host.host->navigate(kStart);
  SetWindowPos(host.window.get(), nullptr, 0, 0, 640, 480, SWP_NOMOVE | SWP_NOZORDER);
  host.host->fit_to_window();
  std::vector<std::string> expected = kReadyView;
  expected.push_back(std::string("Navigate ") + kStart);
  expected.push_back("Bounds 640x480");
  EXPECT_EQ(host.view.registered, expected);
}

// Whichever step fails, the failure is reported once, nothing loads, and
// the start address given later loads nowhere either.
struct FailureCase {
  const char* name;
  HRESULT start_result;
  HRESULT environment_outcome;
  HRESULT controller_outcome;
  std::string refused;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
  *out << c.name;
}

class Failure : public testing::TestWithParam<FailureCase> {};

TEST_P(Failure, IsReportedOnceAndNothingLoads) {
  const FailureCase& c = GetParam();
  Host host(c.refused);
  host.environment.outcome = c.controller_outcome;
  host.start(c.environment_outcome, c.start_result);
  host.host->navigate(kStart);
  ASSERT_EQ(host.failures.size(), 1u);
  EXPECT_NE(host.failures[0].find("could not be made"), std::string::npos) << host.failures[0];
  EXPECT_EQ(host.host->failure(), host.failures[0]);
  for (const std::string& step : host.view.registered) {
    EXPECT_FALSE(step.starts_with("Navigate") || step == "ready" ||
                 step == "AddScriptToExecuteOnDocumentCreated")
        << step;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Failure,
    testing::Values(FailureCase{"environment_not_started", E_FAIL, S_OK, S_OK, ""},
                    FailureCase{"environment_refused", S_OK, E_ACCESSDENIED, S_OK, ""},
                    FailureCase{"controller_refused", S_OK, S_OK, E_ABORT, ""},
                    FailureCase{"glue_refused", S_OK, S_OK, S_OK, "WebMessageReceived"},
                    FailureCase{"script_refused", S_OK, S_OK, S_OK,
                                "AddScriptToExecuteOnDocumentCreated"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wexen::shell::win32
