#include <windows.h>

#include <utility>

#include "platform/os_error.h"
#include "update/held_file.h"

namespace wexen::update {

// Read access, shared only for reading: from here on no program can open
// the file for writing, rename it or delete it (nor its folder, which holds
// an open file), until the last copy of this handle is closed.
Result<HeldFile> HeldFile::hold(const std::filesystem::path& file) {
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return fail(platform::last_os_error_text());
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info) ||
      (info.FileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    CloseHandle(handle);
    return fail(platform::os_error_text(ERROR_CANT_ACCESS_FILE));
  }
  return HeldFile(file, reinterpret_cast<std::intptr_t>(handle));
}

void HeldFile::close() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(std::exchange(handle_, -1)));
}

}  // namespace wexen::update
