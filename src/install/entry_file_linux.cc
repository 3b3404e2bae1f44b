#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "install/direct_writes_linux.h"
#include "install/entry_file.h"
#include "platform/os_error.h"

namespace wexen::install {

Result<EntryFolder> EntryFolder::open(const std::filesystem::path& path) {
  // O_PATH: a handle to create names under, which needs no permission to
  // read the folder.
  const int fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail(platform::last_os_error_text());
  return EntryFolder(path, fd);
}

EntryFolder::~EntryFolder() {
  if (fd_ >= 0) ::close(fd_);
}

Result<EntryFile> EntryFile::create(const EntryFolder& folder, const std::filesystem::path& path,
                                    unsigned executable_bits, std::uint64_t size) {
  const mode_t mode = 0644 | (executable_bits & 0111);
  // The name alone, below the folder's descriptor.
  const std::filesystem::path name = path.filename();
  const int at = folder.descriptor();
  // O_EXCL with O_NOFOLLOW: the name is always a new file of our own, never
  // a link someone placed there. An existing file with the name (an archive
  // may list a name twice) is replaced.
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::openat(at, name.c_str(), kFlags, mode);
  if (fd < 0 && errno == EEXIST) {
    struct stat existing;
    if (::fstatat(at, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISDIR(existing.st_mode)) {
      if (::unlinkat(at, name.c_str(), 0) != 0) return fail(platform::last_os_error_text());
      fd = ::openat(at, name.c_str(), kFlags, mode);
    } else {
      errno = EISDIR;
    }
  }
  if (fd < 0) return fail(platform::last_os_error_text());
  std::unique_ptr<DirectWrites> direct;
  if (size >= DirectWrites::kMinFileBytes) direct = DirectWrites::start(fd);
  return EntryFile(fd, std::move(direct));
}

EntryFile::EntryFile(int fd, std::unique_ptr<DirectWrites> direct)
    : fd_(fd), direct_(std::move(direct)) {}

EntryFile::EntryFile(EntryFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), direct_(std::move(other.direct_)) {}

EntryFile::~EntryFile() {
  // The writing thread ends before the descriptor it writes to.
  direct_.reset();
  if (fd_ >= 0) ::close(fd_);
}

std::span<char> EntryFile::room() {
  if (!direct_) return {};
  return direct_->room();
}

Status EntryFile::commit(std::size_t bytes) {
  if (!direct_) return fail("The file has no buffer to commit to.");
  return direct_->commit(bytes);
}

Status EntryFile::write(std::span<const char> data) {
  while (direct_ && !data.empty()) {
    const std::span<char> room = direct_->room();
    const std::size_t bytes = std::min(room.size(), data.size());
    std::copy_n(data.begin(), bytes, room.begin());
    WEXEN_TRY_STATUS(direct_->commit(bytes));
    data = data.subspan(bytes);
  }
  while (!data.empty()) {
    const ssize_t written = ::write(fd_, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail(platform::last_os_error_text());
    }
    data = data.subspan(static_cast<std::size_t>(written));
  }
  return {};
}

Status EntryFile::close() {
  Status written;
  if (direct_) {
    written = direct_->finish();
    direct_.reset();
  }
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0 && errno != EINTR && written) return fail(platform::last_os_error_text());
  return written;
}

}  // namespace wexen::install
