// windows.h before every other Windows header.
#include <windows.h>

#include "platform/free_space.h"

#include "platform/os_error.h"

namespace wexen::platform {

// What this user may still write: the quota-aware figure, not the whole
// free space of the volume.
Result<std::uint64_t> free_space(const std::filesystem::path& path) {
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExW(path.c_str(), &available, nullptr, nullptr)) {
    return fail(last_os_error_text());
  }
  return static_cast<std::uint64_t>(available.QuadPart);
}

}  // namespace wexen::platform
