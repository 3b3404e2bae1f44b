#include <windows.h>

#include <algorithm>
#include <utility>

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
    : fd_(other.fd_), path_(std::move(other.path_)), read_fd_(other.read_fd_) {
  other.fd_ = -1;
  other.read_fd_ = -1;
}

TempFileWriter::~TempFileWriter() {
  if (fd_ >= 0) (void)platform::close_descriptor(fd_);
  if (read_fd_ >= 0) (void)platform::close_descriptor(read_fd_);
}

Result<std::size_t> TempFileWriter::read_at(std::uint64_t offset, std::span<char> out) const {
  // A handle of its own: a positioned read through the writing handle would
  // move its file pointer. It lets the writing handle go on writing.
  if (read_fd_ < 0) {
    const HANDLE handle =
        CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    WEXEN_TRY(fd, platform::descriptor_of(handle));
    read_fd_ = *fd;
  }
  const HANDLE handle = platform::handle_of(read_fd_);
  std::size_t done = 0;
  while (done < out.size()) {
    OVERLAPPED at{};
    const std::uint64_t position = offset + done;
    at.Offset = static_cast<DWORD>(position & 0xffffffffu);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(out.size() - done, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(handle, out.data() + done, chunk, &got, &at)) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      return fail(platform::os_error_text(static_cast<int>(error)));
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

Status TempFileWriter::write(std::span<const char> bytes) {
  return platform::write_all(fd_, bytes);
}

Status TempFileWriter::close() {
  if (read_fd_ >= 0) (void)platform::close_descriptor(std::exchange(read_fd_, -1));
  const int fd = fd_;
  fd_ = -1;
  return platform::close_descriptor(fd);
}

}  // namespace wexen::install
