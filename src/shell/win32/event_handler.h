#pragma once

// windows.h before every other Windows header.
#include <windows.h>

#include <functional>
#include <utility>

namespace wexen::shell::win32 {

// One WebView2 event handler (ICoreWebView2...EventHandler, identified by
// `iid`) that calls a function. Made with new and owned by its references:
// the web view keeps it for as long as the handler is registered.
template <typename Handler, const IID& iid, typename Sender, typename Args>
class EventHandler final : public Handler {
 public:
  using Function = std::function<HRESULT(Sender* sender, Args* args)>;

  // A new handler with one reference, for the caller to hand over and
  // release.
  static Handler* make(Function function) { return new EventHandler(std::move(function)); }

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
  HRESULT STDMETHODCALLTYPE Invoke(Sender* sender, Args* args) override {
    return function_(sender, args);
  }

 private:
  explicit EventHandler(Function function) : function_(std::move(function)) {}

  Function function_;
  ULONG references_ = 1;
};

// One WebView2 completion handler (ICoreWebView2...CompletedHandler,
// identified by `iid`) that calls a function with the outcome and what was
// made. Owned by its references, as EventHandler.
template <typename Handler, const IID& iid, typename Made>
class CompletedHandler final : public Handler {
 public:
  using Function = std::function<HRESULT(HRESULT outcome, Made* made)>;

  static Handler* make(Function function) { return new CompletedHandler(std::move(function)); }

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
  HRESULT STDMETHODCALLTYPE Invoke(HRESULT outcome, Made* made) override {
    return function_(outcome, made);
  }

 private:
  explicit CompletedHandler(Function function) : function_(std::move(function)) {}

  Function function_;
  ULONG references_ = 1;
};

}  // namespace wexen::shell::win32
