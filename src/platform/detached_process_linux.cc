#include <fcntl.h>
#include <linux/openat2.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>

#include "platform/detached_process.h"
#include "platform/os_error.h"

extern char** environ;

namespace wexen::platform {
namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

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

// Signals the launcher ignores or blocks (a multi-threaded GUI program may do
// either) would otherwise pass to the game, which expects a fresh start.
void reset_signals() {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction current {};
    if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
      struct sigaction standard {};
      standard.sa_handler = SIG_DFL;
      sigaction(sig, &standard, nullptr);
    }
  }
}

// In the child between fork and exec only async-signal-safe calls are made;
// everything that allocates was prepared by the parent.
[[noreturn]] void exec_child(int folder_fd, int null_fd, int error_pipe, char* const argv[],
                             const char* relative_program) {
  auto report = [&](int error) {
    ssize_t ignored = write(error_pipe, &error, sizeof error);
    (void)ignored;
    _exit(127);
  };
  if (setsid() < 0) report(errno);
  if (dup2(null_fd, STDIN_FILENO) < 0 || dup2(null_fd, STDOUT_FILENO) < 0 ||
      dup2(null_fd, STDERR_FILENO) < 0) {
    report(errno);
  }
  if (fchdir(folder_fd) < 0) report(errno);
  reset_signals();
  // Descriptors the launcher opened without close-on-exec (sockets, files of
  // other threads) stay with the launcher. Older kernels lack the flag; the
  // start goes on without it.
  close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);
  // The program is named relative to the pinned working folder, so the only
  // lookup left is its own name; AT_SYMLINK_NOFOLLOW refuses it if it became
  // a link. A script thus sees "./name" as its own path and can find the
  // files beside it.
  syscall(SYS_execveat, AT_FDCWD, relative_program, argv, environ, AT_SYMLINK_NOFOLLOW);
  report(errno);
  _exit(127);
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
  FileDescriptor folder_fd(open_folder_without_links(program.parent_path()));
  if (!folder_fd.valid()) return fail(last_os_error_text());
  FileDescriptor null_fd(open("/dev/null", O_RDWR | O_CLOEXEC));
  if (!null_fd.valid()) return fail(last_os_error_text());

  int error_pipe[2];
  if (pipe2(error_pipe, O_CLOEXEC) < 0) return fail(last_os_error_text());
  FileDescriptor pipe_read(error_pipe[0]);

  std::string program_text = program.string();
  const std::string relative_program = "./" + name.string();
  char* const argv[] = {program_text.data(), nullptr};
  const pid_t pid = fork();
  if (pid < 0) {
    const int fork_error = errno;
    close(error_pipe[1]);
    return fail(os_error_text(fork_error));
  }
  if (pid == 0) {
    exec_child(folder_fd.get(), null_fd.get(), error_pipe[1], argv, relative_program.c_str());
  }
  close(error_pipe[1]);

  // The pipe closes on a successful exec; otherwise the child sends errno.
  int child_error = 0;
  ssize_t got;
  do {
    got = read(pipe_read.get(), &child_error, sizeof child_error);
  } while (got < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(sizeof child_error)) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return fail(os_error_text(child_error));
  }

  // The game has started whatever happens here; without a thread to wait
  // for it, it stays a zombie until the launcher ends.
  try {
    std::thread([pid] {
      int status;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
  }
  return {};
}

}  // namespace wexen::platform
