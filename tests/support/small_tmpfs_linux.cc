#include "support/small_tmpfs.h"

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace wexen::test {
namespace {

// Enters a private mount namespace once per process; mounts made after it
// stay inside this process and its children.
std::string enter_private_mounts() {
  static std::once_flag once;
  static std::string error;
  std::call_once(once, [] {
    if (::unshare(CLONE_NEWNS) != 0) {
      error = std::string("unshare: ") + std::strerror(errno);
    } else if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      error = std::string("making mounts private: ") + std::strerror(errno);
    }
  });
  return error;
}

}  // namespace

SmallTmpfs::SmallTmpfs(std::uint64_t bytes, const char* file_system) {
  error_ = enter_private_mounts();
  if (!error_.empty()) return;
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  if (::mount(file_system, folder_.path().c_str(), file_system, MS_NOSUID | MS_NODEV,
              options.c_str()) != 0) {
    error_ = std::string("mount: ") + std::strerror(errno);
    return;
  }
  mounted_ = true;
}

SmallTmpfs::~SmallTmpfs() {
  if (mounted_) ::umount2(folder_.path().c_str(), MNT_DETACH);
}

}  // namespace wexen::test
