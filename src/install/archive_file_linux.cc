#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "install/archive_file.h"
#include "platform/os_error.h"

namespace wexen::install {
namespace {

constexpr std::size_t kReadAhead = 256 * 1024;

}  // namespace

Result<ArchiveFile> ArchiveFile::open(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(platform::last_os_error_text());
  return ArchiveFile(fd);
}

ArchiveFile::ArchiveFile(int fd) : fd_(fd) {}

ArchiveFile::ArchiveFile(ArchiveFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      ahead_(std::move(other.ahead_)),
      ahead_offset_(other.ahead_offset_),
      ahead_size_(std::exchange(other.ahead_size_, 0)),
      last_error_number_(other.last_error_number_) {}

ArchiveFile::~ArchiveFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::uint64_t ArchiveFile::size() const {
  struct stat info {};
  return ::fstat(fd_, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

Result<std::size_t> ArchiveFile::read_uncached(std::uint64_t offset, std::span<char> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t got =
        ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      last_error_number_ = errno;
      return fail(platform::os_error_text(last_error_number_));
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

Result<std::size_t> ArchiveFile::read(std::uint64_t offset, std::span<char> out) {
  if (out.size() >= kReadAhead) return read_uncached(offset, out);
  if (ahead_.empty()) ahead_.resize(kReadAhead);
  std::size_t done = 0;
  while (done < out.size()) {
    const std::uint64_t at = offset + done;
    if (at < ahead_offset_ || at >= ahead_offset_ + ahead_size_) {
      const auto filled = read_uncached(at, ahead_);
      if (!filled) return filled;
      ahead_offset_ = at;
      ahead_size_ = *filled;
      if (ahead_size_ == 0) break;
    }
    const std::size_t from = static_cast<std::size_t>(at - ahead_offset_);
    const std::size_t take = std::min(out.size() - done, ahead_size_ - from);
    std::memcpy(out.data() + done, ahead_.data() + from, take);
    done += take;
  }
  return done;
}

}  // namespace wexen::install
