#include <windows.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "install/archive_file.h"
#include "platform/file_handle_win32.h"
#include "platform/os_error.h"

namespace wexen::install {
Result<ArchiveFile> ArchiveFile::open(const std::filesystem::path& path) {
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  auto fd = platform::descriptor_of(handle);
  if (!fd) return fail(fd.error());
  return ArchiveFile(*fd);
}

ArchiveFile::~ArchiveFile() {
  if (fd_ >= 0) (void)platform::close_descriptor(fd_);
}

std::uint64_t ArchiveFile::size() const {
  LARGE_INTEGER size{};
  return GetFileSizeEx(platform::handle_of(fd_), &size) ? static_cast<std::uint64_t>(size.QuadPart)
                                                        : 0;
}

Result<std::size_t> ArchiveFile::read_uncached(std::uint64_t offset, std::span<char> out) {
  const HANDLE handle = platform::handle_of(fd_);
  std::size_t done = 0;
  while (done < out.size()) {
    // A read at an offset of its own: no shared position to move.
    OVERLAPPED at{};
    const std::uint64_t position = offset + done;
    at.Offset = static_cast<DWORD>(position & 0xffffffffu);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(out.size() - done, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(handle, out.data() + done, chunk, &got, &at)) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      last_error_number_ = static_cast<int>(error);
      return fail(platform::os_error_text(last_error_number_));
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

}  // namespace wexen::install
