#include "platform/current_folder.h"

#include <windows.h>

#include "platform/wide_text_win32.h"

namespace wexen::platform {

std::string current_folder() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0) return {};
    if (length < buffer.size()) {
      buffer.resize(length);
      return utf8_from_wide(buffer);
    }
    // Too small: `length` is the size needed, its ending zero included.
    buffer.resize(length);
  }
}

}  // namespace wexen::platform
