#pragma once

// windows.h before every other Windows header.
#include <windows.h>

#include <objbase.h>

#include <string>
#include <string_view>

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

}  // namespace wexen::test
