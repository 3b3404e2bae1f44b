#include "install/archive_file.h"

#include <algorithm>
#include <cstring>
#include <utility>

// The part of the reader that is the same on every system; opening and the
// positioned read itself are the platform files' (archive_file_<platform>.cc).
namespace wexen::install {
namespace {

constexpr std::size_t kReadAhead = 256 * 1024;

}  // namespace

ArchiveFile::ArchiveFile(int fd) : fd_(fd) {}

ArchiveFile::ArchiveFile(ArchiveFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      ahead_(std::move(other.ahead_)),
      ahead_offset_(other.ahead_offset_),
      ahead_size_(std::exchange(other.ahead_size_, 0)),
      last_error_number_(other.last_error_number_) {}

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
