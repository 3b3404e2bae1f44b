// windows.h before every other Windows header.
#include <windows.h>

#include "shell/win32/navigation_guard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "webview_fakes.h"

namespace wexen::shell::win32 {
namespace {

using test::handed_text;
using test::Registered;

// The web view as far as the guard registers on it.
class FakeView : public test::ICoreWebView2_4Stub {
 public:
  HRESULT STDMETHODCALLTYPE
  add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                         EventRegistrationToken* token) override {
    return top.take(handler, token);
  }
  HRESULT STDMETHODCALLTYPE
  add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                              EventRegistrationToken* token) override {
    return frames.take(handler, token);
  }
  HRESULT STDMETHODCALLTYPE
  add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                         EventRegistrationToken* token) override {
    return new_window.take(handler, token);
  }

  Registered<ICoreWebView2NavigationStartingEventHandler> top;
  Registered<ICoreWebView2NavigationStartingEventHandler> frames;
  Registered<ICoreWebView2NewWindowRequestedEventHandler> new_window;
};

class FakeNavigation : public test::ICoreWebView2NavigationStartingEventArgsStub {
 public:
  FakeNavigation(std::string uri, bool user_initiated, bool redirected = false)
      : uri_(std::move(uri)), user_initiated_(user_initiated), redirected_(redirected) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = handed_text(uri_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override {
    *value = user_initiated_ ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* value) override {
    *value = redirected_ ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override {
    cancelled = value != FALSE;
    return S_OK;
  }

  bool cancelled = false;

 private:
  std::string uri_;
  bool user_initiated_;
  bool redirected_;
};

class FakeNewWindow : public test::ICoreWebView2NewWindowRequestedEventArgsStub {
 public:
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
    handled = value != FALSE;
    return S_OK;
  }
  bool handled = false;
};

constexpr const char* kStore = "https://store.wexen.example/library/";
constexpr const char* kElsewhere = "https://example.org/page";

// A window whose guard sits on a fake view, past its start address.
struct Window {
  Window() : gate(builtin_settings(), false, app::OwnPagesServed::app_scheme_and_local_http) {
    gate.window_built();
    EXPECT_EQ(guard.attach(&view), S_OK);
    FakeNavigation start(kStore, false);
    view.top->Invoke(&view, &start);
    EXPECT_FALSE(start.cancelled);
  }
  // A press of the player's on the top page, on a link to `aim`.
  void press_on(const std::string& aim) {
    gate.openings().press();
    gate.openings().press_reached_top_page(aim, false);
  }

  app::NavigationGate gate;
  std::vector<std::string> opened;
  NavigationGuard guard{gate, [this](const std::string& outside) { opened.push_back(outside); }};
  FakeView view;
};

struct NavigationCase {
  const char* name;
  std::string url;
  bool frame;
  bool user_initiated;
  std::string pressed_aim;  // "" for no press
  bool cancelled;
  std::vector<std::string> opened;
};

TEST(NavigationGuard, CancelsWhatTheGateRefusesAndOpensOnlyWhatThePlayerAskedFor) {
  const std::vector<NavigationCase> cases = {
      {"store page", "https://store.wexen.example/games/", false, false, "", false, {}},
      {"own page over http", "http://wexen.localhost/offline.html", false, false, "", false, {}},
      {"outside without a press", kElsewhere, false, true, "", true, {}},
      {"outside pressed, no gesture flag", kElsewhere, false, false, kElsewhere, true, {}},
      {"outside pressed, with gesture flag",
       kElsewhere,
       false,
       true,
       kElsewhere,
       true,
       {kElsewhere}},
      {"outside from a frame", kElsewhere, true, true, kElsewhere, true, {}},
      {"top on a refused scheme", "file:///C:/windows/win.ini", false, false, "", true, {}},
      {"frame on a refused scheme", "file:///C:/windows/win.ini", true, false, "", true, {}},
  };
  for (const NavigationCase& c : cases) {
    Window window;
    if (!c.pressed_aim.empty()) window.press_on(c.pressed_aim);
    FakeNavigation navigation(c.url, c.user_initiated);
    auto& handler = c.frame ? window.view.frames : window.view.top;
    EXPECT_EQ(handler->Invoke(&window.view, &navigation), S_OK) << c.name;
    EXPECT_EQ(navigation.cancelled, c.cancelled) << c.name;
    EXPECT_EQ(window.opened, c.opened) << c.name;
  }
}

TEST(NavigationGuard, OnePressOpensOnce) {
  Window window;
  window.press_on(kElsewhere);
  FakeNavigation first(kElsewhere, true);
  FakeNavigation second(kElsewhere, true);
  window.view.top->Invoke(&window.view, &first);
  window.view.top->Invoke(&window.view, &second);
  EXPECT_TRUE(first.cancelled);
  EXPECT_TRUE(second.cancelled);
  EXPECT_EQ(window.opened, std::vector<std::string>{kElsewhere});
}

TEST(NavigationGuard, UnreadableNavigationIsCancelled) {
  class Unreadable : public FakeNavigation {
   public:
    Unreadable() : FakeNavigation(kStore, false) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR*) override { return E_FAIL; }
  };
  Window window;
  Unreadable navigation;
  window.view.top->Invoke(&window.view, &navigation);
  EXPECT_TRUE(navigation.cancelled);
}

TEST(NavigationGuard, NewWindowRequestIsHandledAndOpensNothing) {
  Window window;
  window.press_on(kElsewhere);
  FakeNewWindow request;
  EXPECT_EQ(window.view.new_window->Invoke(&window.view, &request), S_OK);
  EXPECT_TRUE(request.handled);
  EXPECT_TRUE(window.opened.empty());
}

}  // namespace
}  // namespace wexen::shell::win32
