#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/new_file.h"
#include "platform/os_error.h"

namespace wexen::platform {

Result<std::filesystem::path> make_private_folder(const std::filesystem::path& root,
                                                  std::string_view prefix) {
  // mkdtemp makes the folder with mode 0700 under a fresh, unguessable name.
  std::string folder = (root / (std::string(prefix) + "XXXXXX")).string();
  if (mkdtemp(folder.data()) == nullptr) return fail(last_os_error_text());
  return std::filesystem::path(folder);
}

Result<NewFileWriter> NewFileWriter::create(const std::filesystem::path& file) {
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return fail(last_os_error_text());
  return NewFileWriter(fd);
}

NewFileWriter::NewFileWriter(NewFileWriter&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)) {}

NewFileWriter::~NewFileWriter() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

Status NewFileWriter::write(std::span<const std::uint8_t> bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count =
        ::write(static_cast<int>(handle_), bytes.data() + written, bytes.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      return fail(last_os_error_text());
    }
    written += static_cast<std::size_t>(count);
  }
  return {};
}

Status NewFileWriter::close() {
  const auto fd = static_cast<int>(std::exchange(handle_, -1));
  if (::close(fd) != 0) return fail(last_os_error_text());
  return {};
}

}  // namespace wexen::platform
