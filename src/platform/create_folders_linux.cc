#include <sys/stat.h>

#include <cerrno>

#include "platform/create_folders.h"
#include "platform/os_error.h"

namespace wexen::platform {
namespace {

bool is_folder(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

Status create_folders(const std::filesystem::path& folder) {
  if (folder.empty() || ::mkdir(folder.c_str(), 0777) == 0) return {};
  int error = errno;
  const std::filesystem::path parent = folder.parent_path();
  if (error == ENOENT && !parent.empty() && parent != folder) {
    if (auto made = create_folders(parent); !made) return made;
    if (::mkdir(folder.c_str(), 0777) == 0) return {};
    error = errno;
  }
  // Another thread or process may have made it meanwhile, or it existed.
  if (is_folder(folder)) return {};
  return fail(os_error_text(error));
}

}  // namespace wexen::platform
