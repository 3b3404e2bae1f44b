#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "library/library_file_io.h"
#include "platform/os_error.h"
#include "platform/unique_fd_linux.h"

namespace wexen::library {

Status write_file_synced(const std::filesystem::path& file, std::string_view bytes) {
  // unlink removes a link itself, not what it points at.
  if (::unlink(file.c_str()) != 0 && errno != ENOENT) return fail(platform::last_os_error_text());
  platform::UniqueFd fd(
      ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (fd.get() < 0) return fail(platform::last_os_error_text());
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd.get(), bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail(platform::last_os_error_text());
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  if (::fsync(fd.get()) != 0) return fail(platform::last_os_error_text());
  // A close error can be a delayed write error, so the writer checks it.
  if (::close(fd.release()) != 0) return fail(platform::last_os_error_text());
  return {};
}

Status replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return fail(platform::last_os_error_text());
  return {};
}

void sync_folder(const std::filesystem::path& folder) {
  platform::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

std::optional<std::string> read_whole_file(const std::filesystem::path& file) {
  // Opening a pipe without O_NONBLOCK would wait for a writer for ever.
  platform::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  std::string content;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got == 0) return content;
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    content.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace wexen::library
