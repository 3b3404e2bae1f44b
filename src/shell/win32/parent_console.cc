// windows.h before every other Windows header.
#include <windows.h>

#include "shell/win32/parent_console.h"

#include <string>

#include "platform/wide_text_win32.h"

namespace wexen::shell::win32 {
namespace {

// Opened once, for both streams, the first time a stream has no handle.
HANDLE parent_console_output() {
  static const HANDLE console = [] {
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return INVALID_HANDLE_VALUE;
    return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
  }();
  return console;
}

bool write_to(DWORD stream, std::string_view text) {
  HANDLE handle = GetStdHandle(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) handle = parent_console_output();
  if (handle == INVALID_HANDLE_VALUE) return false;
  // A console takes UTF-16 whatever its code page; a pipe or file gets the
  // UTF-8 bytes unchanged.
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    const std::wstring wide = platform::wide_from_utf8(text);
    DWORD written = 0;
    return WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) &&
           written == wide.size();
  }
  DWORD written = 0;
  return WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size();
}

}  // namespace

bool write_to_standard_output(std::string_view text) {
  return write_to(STD_OUTPUT_HANDLE, text);
}

bool write_to_standard_error(std::string_view text) {
  return write_to(STD_ERROR_HANDLE, text);
}

}  // namespace wexen::shell::win32
