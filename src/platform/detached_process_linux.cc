#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/child_start_linux.h"
#include "platform/detached_process.h"
#include "platform/os_error.h"
#include "platform/unique_fd_linux.h"

namespace wexen::platform {
namespace {

// Opens the folder `path` refusing a symbolic link anywhere on the way
// (openat2 with RESOLVE_NO_SYMLINKS). The caller passes a fully resolved
// path, so a link found now was put there after the containment check. The
// descriptor pins the folder: nothing after this walks its path again.
int open_folder_without_links(const std::filesystem::path& path) {
  open_how how{};
  how.flags = static_cast<unsigned long long>(O_PATH | O_DIRECTORY | O_CLOEXEC);
  how.resolve = RESOLVE_NO_SYMLINKS;
  return static_cast<int>(syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how));
}

}  // namespace

Result<std::filesystem::path> final_path(const std::filesystem::path& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return fail(last_os_error_text());
  std::filesystem::path result(resolved);
  free(resolved);
  return result;
}

Status start_detached_resolved(const std::filesystem::path& program) {
  const std::filesystem::path name = program.filename();
  if (!program.is_absolute() || name.empty() || name == "." || name == "..") {
    return fail(os_error_text(EINVAL));
  }
  UniqueFd folder_fd(open_folder_without_links(program.parent_path()));
  if (!folder_fd.valid()) return fail(last_os_error_text());

  std::string program_text = program.string();
  // A script thus sees "./name" as its own path and can find the files
  // beside it.
  const std::string relative_program = "./" + name.string();
  char* const argv[] = {program_text.data(), nullptr};
  ChildSetup setup;
  setup.program = relative_program.c_str();
  setup.argv = argv;
  setup.folder_fd = folder_fd.get();
  return start_detached_child(setup);
}

}  // namespace wexen::platform
