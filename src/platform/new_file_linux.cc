#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/os_error.h"
#include "update/installer_file.h"

namespace wexen::update {

Result<std::filesystem::path> make_installer_folder(const std::filesystem::path& temp_root) {
  // mkdtemp makes the folder with mode 0700 under a fresh, unguessable name.
  std::string folder = (temp_root / "wexen-update-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) return fail(platform::last_os_error_text());
  return std::filesystem::path(folder);
}

Result<InstallerFileWriter> InstallerFileWriter::create(const std::filesystem::path& file) {
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return fail(platform::last_os_error_text());
  return InstallerFileWriter(fd);
}

InstallerFileWriter::InstallerFileWriter(InstallerFileWriter&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)) {}

InstallerFileWriter::~InstallerFileWriter() {
  if (handle_ >= 0) ::close(handle_);
}

Status InstallerFileWriter::write(std::span<const std::uint8_t> bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = ::write(handle_, bytes.data() + written, bytes.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      return fail(platform::last_os_error_text());
    }
    written += static_cast<std::size_t>(count);
  }
  return {};
}

Status InstallerFileWriter::close() {
  const int fd = std::exchange(handle_, -1);
  if (::close(fd) != 0) return fail(platform::last_os_error_text());
  return {};
}

}  // namespace wexen::update
