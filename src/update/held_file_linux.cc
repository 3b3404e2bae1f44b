#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/os_error.h"
#include "platform/unique_fd_linux.h"
#include "update/held_file.h"

namespace wexen::update {
namespace {

constexpr int kAllSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL;

Status copy_all(int from, int to, off_t size) {
  off_t done = 0;
  while (done < size) {
    const ssize_t count = sendfile(to, from, nullptr, static_cast<std::size_t>(size - done));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return fail(platform::last_os_error_text());
    if (count == 0) break;  // the file got shorter; the checks read what is held
    done += count;
  }
  return {};
}

}  // namespace

// The bytes are copied once into sealed memory: after that, no program of
// any account can change them, and the privileged installer reads them by
// the /proc name of this process's descriptor, which stays valid while the
// launcher waits for it. The copy lives in memory (or swap) until the
// install ends.
Result<HeldFile> HeldFile::hold(const std::filesystem::path& file) {
  platform::UniqueFd source(open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!source.valid()) return fail(platform::last_os_error_text());
  struct stat info {};
  if (fstat(source.get(), &info) != 0) return fail(platform::last_os_error_text());
  if (!S_ISREG(info.st_mode)) return fail(platform::os_error_text(EINVAL));

  platform::UniqueFd memory(memfd_create("wexen-update", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (!memory.valid()) return fail(platform::last_os_error_text());
  WEXEN_TRY_STATUS(copy_all(source.get(), memory.get(), info.st_size));
  // Fails while anyone holds a writable mapping of it.
  if (fcntl(memory.get(), F_ADD_SEALS, kAllSeals) != 0) {
    return fail(platform::last_os_error_text());
  }
  std::filesystem::path path =
      "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(memory.get());
  return HeldFile(std::move(path), memory.release());
}

void HeldFile::close() {
  if (handle_ >= 0) ::close(static_cast<int>(std::exchange(handle_, -1)));
}

}  // namespace wexen::update
