#include <windows.h>

#include "platform/create_folders.h"
#include "platform/os_error.h"

namespace wexen::platform {
namespace {

bool is_folder(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

Status create_folders(const std::filesystem::path& folder) {
  if (folder.empty() || CreateDirectoryW(folder.c_str(), nullptr)) return {};
  DWORD error = GetLastError();
  const std::filesystem::path parent = folder.parent_path();
  if (error == ERROR_PATH_NOT_FOUND && !parent.empty() && parent != folder) {
    if (auto made = create_folders(parent); !made) return made;
    if (CreateDirectoryW(folder.c_str(), nullptr)) return {};
    error = GetLastError();
  }
  // Another thread or process may have made it meanwhile, or it existed; a
  // drive's root cannot be created but exists.
  if (is_folder(folder)) return {};
  return fail(os_error_text(static_cast<int>(error)));
}

}  // namespace wexen::platform
