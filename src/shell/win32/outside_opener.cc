// windows.h before every other Windows header.
#include <windows.h>

#include <shellapi.h>

#include "shell/win32/outside_opener.h"

#include "platform/wide_text_win32.h"

namespace wexen::shell::win32 {

void open_with_default_program(const std::string& outside) {
  const std::wstring wide = platform::wide_from_utf8(outside);
  // Nothing to do when it fails: the player stays on the page.
  ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace wexen::shell::win32
