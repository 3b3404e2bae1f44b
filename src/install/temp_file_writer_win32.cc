#include <windows.h>

#include "install/temp_file_writer.h"
#include "platform/file_handle_win32.h"
#include "platform/os_error.h"

namespace wexen::install {

Result<TempFileWriter> TempFileWriter::create(const std::filesystem::path& path) {
  // DeleteFileW removes a link itself, not what it points at.
  if (!DeleteFileW(path.c_str())) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
      return fail(platform::os_error_text(static_cast<int>(error)));
    }
  }
  // CREATE_NEW: should the name be taken again meanwhile, the file is not made.
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return fail(platform::last_os_error_text());
  auto fd = platform::descriptor_of(handle);
  if (!fd) return fail(fd.error());
  return TempFileWriter(*fd, path);
}

TempFileWriter::TempFileWriter(TempFileWriter&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)) {
  other.fd_ = -1;
}

TempFileWriter::~TempFileWriter() {
  if (fd_ >= 0) (void)platform::close_descriptor(fd_);
}

Status TempFileWriter::write(std::span<const char> bytes) {
  return platform::write_all(fd_, bytes);
}

Status TempFileWriter::close() {
  const int fd = fd_;
  fd_ = -1;
  return platform::close_descriptor(fd);
}

}  // namespace wexen::install
