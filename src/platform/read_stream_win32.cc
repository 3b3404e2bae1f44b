#include "platform/read_stream.h"

#include <fcntl.h>
#include <io.h>

#include "platform/file_handle_win32.h"
#include "platform/os_error.h"

namespace wexen::platform {

Result<std::FILE*> open_read_stream(const std::filesystem::path& path) {
  // CreateFileW rather than _wfopen: the system's own error codes, and the
  // handle is not inheritable.
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  auto fd = descriptor_of(handle);
  if (!fd) return fail(fd.error());
  std::FILE* file = _fdopen(*fd, "rb");
  if (file == nullptr) {
    _close(*fd);
    return fail(os_error_text(ERROR_TOO_MANY_OPEN_FILES));
  }
  return file;
}

}  // namespace wexen::platform
