#pragma once

// windows.h before every other Windows header.
#include <windows.h>

#include <string>

namespace wexen::shell::win32 {

// The UTF-8 text of a string that a WebView2 getter handed over, freed here
// (the caller owns it and frees it with CoTaskMemFree); "" for none.
std::string take_webview_text(LPWSTR text);

}  // namespace wexen::shell::win32
