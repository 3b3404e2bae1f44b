#pragma once

#include <optional>
#include <string>

namespace wexen::shell::win32 {

// The version of the WebView2 runtime that this machine would give the
// launcher's web view, or nothing when there is none (never installed,
// removed, or unusable): the web view cannot be made then.
std::optional<std::string> webview2_runtime_version();

}  // namespace wexen::shell::win32
