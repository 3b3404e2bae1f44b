#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>

#include "platform/make_executable.h"
#include "platform/os_error.h"
#include "platform/unique_fd_linux.h"

namespace wexen::platform {
namespace {

// The file-creation mask, read without changing it: umask(2) can only be
// read by setting it, which would race with files other threads create.
std::optional<mode_t> current_umask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("Umask:")) {
      return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
  }
  return std::nullopt;
}

mode_t program_mode(mode_t current) {
  if (const auto mask = current_umask()) return 0755 & ~*mask;
  // Without /proc: whoever may read the program may run it.
  return (current & 0777) | ((current & 0444) >> 2);
}

}  // namespace

Status make_executable(const std::filesystem::path& file) {
  const UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) return fail(last_os_error_text());
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || ::fchmod(fd.get(), program_mode(info.st_mode)) != 0) {
    return fail(last_os_error_text());
  }
  return {};
}

}  // namespace wexen::platform
