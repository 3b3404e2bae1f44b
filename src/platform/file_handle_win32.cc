#include "platform/file_handle_win32.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <climits>

#include "platform/os_error.h"

namespace wexen::platform {

Result<int> descriptor_of(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE) return fail(last_os_error_text());
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    return fail(os_error_text(ERROR_TOO_MANY_OPEN_FILES));
  }
  return fd;
}

HANDLE handle_of(int fd) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

Status write_all(int fd, std::span<const char> bytes) {
  return write_all(handle_of(fd), bytes);
}

Status write_all(HANDLE handle, std::span<const char> bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr)) {
      return fail(last_os_error_text());
    }
    bytes = bytes.subspan(written);
  }
  return {};
}

Status close_descriptor(int fd) {
  // _close closes the handle too; its failure leaves the system's code.
  SetLastError(0);
  if (_close(fd) != 0) {
    const DWORD error = GetLastError();
    return fail(os_error_text(static_cast<int>(error != 0 ? error : ERROR_INVALID_HANDLE)));
  }
  return {};
}

}  // namespace wexen::platform
