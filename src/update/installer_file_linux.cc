#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/os_error.h"
#include "update/installer_file.h"

namespace wexen::update {

Result<std::filesystem::path> write_installer_file(const std::filesystem::path& temp_root,
                                                   std::string_view file_name,
                                                   std::span<const std::uint8_t> bytes) {
  // mkdtemp makes the folder with mode 0700 under a fresh, unguessable name.
  std::string folder = (temp_root / "wexen-update-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) return fail(platform::last_os_error_text());

  // A half-written installer is of no use to anyone: remove the folder.
  auto discard = [&folder](int error) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return fail(platform::os_error_text(error));
  };

  const std::filesystem::path file = std::filesystem::path(folder) / file_name;
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return discard(errno);
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = write(fd, bytes.data() + written, bytes.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      close(fd);
      return discard(error);
    }
    written += static_cast<std::size_t>(count);
  }
  if (close(fd) != 0) return discard(errno);
  return file;
}

}  // namespace wexen::update
