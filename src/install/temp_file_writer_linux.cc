#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "install/temp_file_writer.h"
#include "platform/os_error.h"

namespace wexen::install {

Result<TempFileWriter> TempFileWriter::create(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return fail(platform::last_os_error_text());
  // O_EXCL: should the name be taken again meanwhile, the file is not made.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return fail(platform::last_os_error_text());
  return TempFileWriter(fd, path);
}

TempFileWriter::TempFileWriter(TempFileWriter&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)) {
  other.fd_ = -1;
}

TempFileWriter::~TempFileWriter() {
  if (fd_ >= 0) ::close(fd_);
}

Status TempFileWriter::write(std::span<const char> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(platform::last_os_error_text());
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

Status TempFileWriter::close() {
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return fail(platform::last_os_error_text());
  return {};
}

}  // namespace wexen::install
