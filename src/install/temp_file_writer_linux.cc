#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "install/temp_file_writer.h"
#include "platform/os_error.h"

namespace wexen::install {

Result<TempFileWriter> TempFileWriter::create_unique(const std::filesystem::path& folder,
                                                     std::string_view stem,
                                                     std::string_view extension) {
  std::string name = (folder / stem).string();
  name += "XXXXXX";
  name += extension;
  // mkostemps tries names until one is free and creates it with O_EXCL.
  const int fd = ::mkostemps(name.data(), static_cast<int>(extension.size()), O_CLOEXEC);
  if (fd < 0) return fail(platform::last_os_error_text());
  return TempFileWriter(fd, std::move(name));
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
