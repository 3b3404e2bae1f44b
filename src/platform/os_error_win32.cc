#include <windows.h>

#include <cerrno>
#include <cstring>

#include "platform/os_error.h"
#include "platform/wide_text_win32.h"

namespace wexen::platform {

std::string os_error_message(int code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length != 0 && buffer != nullptr) text = utf8_from_wide(std::wstring_view(buffer, length));
  if (buffer != nullptr) LocalFree(buffer);
  // The system's texts end in a full stop and a line break; the line break
  // has no place inside a message.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  if (text.empty()) text = "Unknown error " + std::to_string(code);
  return text;
}

std::string os_error_text(int code) {
  return os_error_message(code) + " (os error " + std::to_string(code) + ")";
}

namespace {

// std::filesystem reports most failures on Windows as the C runtime's errno
// values; the player sees the Windows error they stand for.
int windows_code_of_errno(int value) {
  switch (value) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    case EEXIST:
      return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case ENOTDIR:
      return ERROR_DIRECTORY;
    case ENOSPC:
      return ERROR_DISK_FULL;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case EXDEV:
      return ERROR_NOT_SAME_DEVICE;
    case EBUSY:
      return ERROR_SHARING_VIOLATION;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case EROFS:
      return ERROR_WRITE_PROTECT;
    case EMFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return 0;
  }
}

}  // namespace

std::string os_error_text(const std::error_code& error) {
  if (error.category() == std::system_category()) return os_error_text(error.value());
  if (error.category() == std::generic_category()) {
    if (const int code = windows_code_of_errno(error.value()); code != 0) {
      return os_error_text(code);
    }
    return std::string(std::strerror(error.value())) + " (os error " +
           std::to_string(error.value()) + ")";
  }
  return error.message();
}

std::string last_os_error_text() {
  return os_error_text(static_cast<int>(GetLastError()));
}

}  // namespace wexen::platform
