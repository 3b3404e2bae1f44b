// windows.h before every other Windows header.
#include <windows.h>

#include "shell/win32/page_requests.h"

#include <gtest/gtest.h>

#include <optional>

#include "webview_fakes.h"

namespace wexen::shell::win32 {
namespace {

using test::Registered;

class FakeView : public test::ICoreWebView2_4Stub {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID wanted, void** out) override {
    if (IsEqualIID(wanted, IID_ICoreWebView2_4)) {
      *out = static_cast<ICoreWebView2_4*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE
  add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler* handler,
                          EventRegistrationToken* token) override {
    return permissions.take(handler, token);
  }
  HRESULT STDMETHODCALLTYPE add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* handler,
                                                 EventRegistrationToken* token) override {
    return downloads.take(handler, token);
  }
  Registered<ICoreWebView2PermissionRequestedEventHandler> permissions;
  Registered<ICoreWebView2DownloadStartingEventHandler> downloads;
};

class FakePermission : public test::ICoreWebView2PermissionRequestedEventArgsStub {
 public:
  HRESULT STDMETHODCALLTYPE put_State(COREWEBVIEW2_PERMISSION_STATE value) override {
    state = value;
    return S_OK;
  }
  std::optional<COREWEBVIEW2_PERMISSION_STATE> state;
};

class FakeDownload : public test::ICoreWebView2DownloadStartingEventArgsStub {
 public:
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override {
    cancelled = value != FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
    handled = value != FALSE;
    return S_OK;
  }
  bool cancelled = false;
  bool handled = false;
};

TEST(PageRequestRefusal, RefusesEveryPermissionAndCancelsEveryDownload) {
  FakeView view;
  PageRequestRefusal refusal;
  ASSERT_EQ(refusal.attach(&view), S_OK);
  FakePermission permission;
  EXPECT_EQ(view.permissions->Invoke(&view, &permission), S_OK);
  EXPECT_EQ(permission.state, COREWEBVIEW2_PERMISSION_STATE_DENY);
  FakeDownload download;
  EXPECT_EQ(view.downloads->Invoke(&view, &download), S_OK);
  EXPECT_TRUE(download.cancelled);
  EXPECT_TRUE(download.handled);
}

TEST(PageRequestRefusal, AWebViewThatCannotStopDownloadsIsAFailure) {
  class OldView : public FakeView {
   public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
      *out = nullptr;
      return E_NOINTERFACE;
    }
  };
  OldView view;
  PageRequestRefusal refusal;
  EXPECT_EQ(refusal.attach(&view), E_NOINTERFACE);
}

}  // namespace
}  // namespace wexen::shell::win32
