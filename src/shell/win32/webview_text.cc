// windows.h before every other Windows header.
#include <windows.h>

#include <objbase.h>

#include "shell/win32/webview_text.h"

#include "platform/wide_text_win32.h"

namespace wexen::shell::win32 {

std::string take_webview_text(LPWSTR text) {
  if (text == nullptr) return {};
  std::string utf8 = platform::utf8_from_wide(text);
  CoTaskMemFree(text);
  return utf8;
}

}  // namespace wexen::shell::win32
