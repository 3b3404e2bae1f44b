#pragma once

// windows.h before every other Windows header.
#include <windows.h>

#include <WebView2.h>

#include <filesystem>
#include <optional>
#include <string>

namespace wexen::shell::win32 {

// The version of the WebView2 runtime that this machine would give the
// launcher's web view, or nothing when there is none (never installed,
// removed, or unusable): the web view cannot be made then.
std::optional<std::string> webview2_runtime_version();

// Starts making the web view's environment, whose data (profile, caches,
// storage) lives in `user_data_folder`, for `handler`.
HRESULT make_webview2_environment(
    const std::filesystem::path& user_data_folder,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

}  // namespace wexen::shell::win32
