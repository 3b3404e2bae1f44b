#pragma once

// windows.h before every other Windows header.
#include <windows.h>

#include <functional>
#include <utility>

namespace wexen::shell::win32 {

// One WebView2 callback object (an ICoreWebView2...Handler, identified by
// `iid`, whose Invoke takes `Params`) that calls a function. Made with new
// and owned by its references: the web view keeps it for as long as it is
// registered or the operation runs.
template <typename Handler, const IID& iid, typename... Params>
class CallbackHandler final : public Handler {
 public:
  using Function = std::function<HRESULT(Params...)>;

  // A new handler with one reference, for the caller to hand over and
  // release.
  static Handler* make(Function function) { return new CallbackHandler(std::move(function)); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID wanted, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(wanted, IID_IUnknown) || IsEqualIID(wanted, iid)) {
      *out = static_cast<Handler*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(Params... params) override { return function_(params...); }

 private:
  explicit CallbackHandler(Function function) : function_(std::move(function)) {}

  Function function_;
  ULONG references_ = 1;
};

// An event handler (ICoreWebView2...EventHandler): called with the sender
// and the event's arguments.
template <typename Handler, const IID& iid, typename Sender, typename Args>
using EventHandler = CallbackHandler<Handler, iid, Sender*, Args*>;

// A completion handler (ICoreWebView2...CompletedHandler): called with the
// outcome and what was made.
template <typename Handler, const IID& iid, typename Made>
using CompletedHandler = CallbackHandler<Handler, iid, HRESULT, Made*>;

}  // namespace wexen::shell::win32
