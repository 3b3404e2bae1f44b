// windows.h before every other Windows header.
#include <windows.h>

#include <WebView2.h>

#include "shell/win32/webview2_runtime.h"

#include "platform/wide_text_win32.h"

namespace wexen::shell::win32 {

std::optional<std::string> webview2_runtime_version() {
  LPWSTR version = nullptr;
  const HRESULT result = GetAvailableCoreWebView2BrowserVersionString(nullptr, &version);
  // Older loaders answer S_OK with no text when no runtime is found.
  if (FAILED(result) || version == nullptr) {
    if (version != nullptr) CoTaskMemFree(version);
    return std::nullopt;
  }
  std::string text = platform::utf8_from_wide(version);
  CoTaskMemFree(version);
  return text;
}

HRESULT make_webview2_environment(
    const std::filesystem::path& user_data_folder,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  return CreateCoreWebView2EnvironmentWithOptions(nullptr, user_data_folder.wstring().c_str(),
                                                  nullptr, handler);
}

}  // namespace wexen::shell::win32
