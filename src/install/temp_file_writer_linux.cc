#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "install/temp_file_writer.h"
#include "platform/os_error.h"

namespace wexen {

Result<TempFileWriter> TempFileWriter::create(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail(platform::last_os_error_text());
  return TempFileWriter(fd);
}

TempFileWriter::TempFileWriter(int fd) : fd_(fd) {
  buffer_.reserve(kBufferBytes);
}

TempFileWriter::TempFileWriter(TempFileWriter&& other) noexcept
    : fd_(other.fd_), buffer_(std::move(other.buffer_)) {
  other.fd_ = -1;
}

TempFileWriter::~TempFileWriter() {
  if (fd_ >= 0) ::close(fd_);
}

Status TempFileWriter::write(std::span<const char> bytes) {
  if (buffer_.size() + bytes.size() > kBufferBytes) {
    if (auto flushed = flush(); !flushed) return flushed;
  }
  // A piece as large as the buffer goes straight to the file, uncopied.
  if (bytes.size() >= kBufferBytes) return write_all(bytes);
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  return {};
}

Status TempFileWriter::flush() {
  if (buffer_.empty()) return {};
  Status written = write_all(buffer_);
  buffer_.clear();
  return written;
}

Status TempFileWriter::close() {
  Status flushed = flush();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && flushed) return fail(platform::last_os_error_text());
  return flushed;
}

Status TempFileWriter::write_all(std::span<const char> bytes) {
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

}  // namespace wexen
