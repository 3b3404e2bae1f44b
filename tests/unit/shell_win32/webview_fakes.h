#pragma once

// windows.h before every other Windows header.
#include <windows.h>

#include <objbase.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/wide_text_win32.h"
#include "webview2_stubs.h"

namespace wexen::test {

// A copy of `text` that a fake hands over as WebView2 does: allocated for
// the caller to free with CoTaskMemFree.
inline LPWSTR handed_text(std::string_view text) {
  const std::wstring wide = platform::wide_from_utf8(text);
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(wchar_t)));
  wide.copy(copy, wide.size());
  copy[wide.size()] = L'\0';
  return copy;
}

// Keeps one handler that the shell registered; released with the fake.
template <typename Handler>
class Registered {
 public:
  Registered() = default;
  Registered(const Registered&) = delete;
  Registered& operator=(const Registered&) = delete;
  ~Registered() {
    if (handler_ != nullptr) handler_->Release();
  }
  HRESULT take(Handler* handler, EventRegistrationToken* token) {
    if (handler_ != nullptr) handler_->Release();
    handler_ = handler;
    handler_->AddRef();
    token->value = 1;
    return S_OK;
  }
  Handler* operator->() const { return handler_; }
  explicit operator bool() const { return handler_ != nullptr; }

 private:
  Handler* handler_ = nullptr;
};

// A web view that records which events got a handler, and which scripts
// and navigations it was asked for, in order; the step named `refused` is
// refused.
class RecordingView : public test::ICoreWebView2_4Stub {
 public:
  explicit RecordingView(std::string refused = "") : refused_(std::move(refused)) {}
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
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler*) override {
    scripts.push_back(platform::utf8_from_wide(script));
    return record("AddScriptToExecuteOnDocumentCreated");
  }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    return record("Navigate " + platform::utf8_from_wide(uri));
  }
  // What the shell asked for, in order: handlers, scripts, navigations.
  std::vector<std::string> registered;
  std::vector<std::string> scripts;

 private:
  HRESULT record(const std::string& event) {
    if (event == refused_) return E_ACCESSDENIED;
    registered.push_back(event);
    return S_OK;
  }
  std::string refused_;
};

}  // namespace wexen::test
