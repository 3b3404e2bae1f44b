#include <sys/statvfs.h>

#include <cerrno>

#include "platform/free_space.h"
#include "platform/os_error.h"

namespace wexen::platform {

Result<std::uint64_t> free_space(const std::filesystem::path& path) {
  struct statvfs info {};
  int result = 0;
  do {
    result = ::statvfs(path.c_str(), &info);
  } while (result != 0 && errno == EINTR);
  if (result != 0) return fail(last_os_error_text());
  return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

}  // namespace wexen::platform
